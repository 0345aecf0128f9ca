// Gathering files into the list: from the multi-file dialog (each file
// measured by the host) or from a folder dialog (the host lists the tree).
// One lock, shared by both actions, keeps imports from overlapping and keeps
// 1000 ms between the end of one and the start of the next.

import { getCurrentScope, onScopeDispose } from 'vue'
import { getFileMetadata, homeDir, openDialog, readDir } from './host'
import { useFileStore } from './file-store'
import { errorText } from './errors'
import { toast } from './toast'
import { entryKey, type FileEntry } from './types'
import { splitFullPath } from './path-style'

export const IMPORT_LOCK_RELEASE_MS = 1000

const MAX_TIME_MS = 8.64e15

/** The host's time when it is a usable instant other than 0, else the time of the import. */
function importedTime(modifiedAt: number | undefined | null): number {
  const valid =
    typeof modifiedAt === 'number' &&
    Number.isFinite(modifiedAt) &&
    modifiedAt !== 0 &&
    Math.abs(modifiedAt) <= MAX_TIME_MS
  return valid ? modifiedAt : Date.now()
}

const asList = (answer: string | string[] | null): string[] =>
  answer === null ? [] : Array.isArray(answer) ? answer : [answer]

export function useImports() {
  const fileStore = useFileStore()
  let locked = false
  let releaseTimer: ReturnType<typeof setTimeout> | undefined

  async function underLock(run: () => Promise<void>): Promise<void> {
    if (locked) return
    locked = true
    try {
      await run()
    } finally {
      releaseTimer = setTimeout(() => {
        locked = false
        releaseTimer = undefined
      }, IMPORT_LOCK_RELEASE_MS)
    }
  }

  const listedKeys = () => new Set(fileStore.files.map(entryKey))

  function importFiles(): Promise<void> {
    return underLock(async () => {
      let chosen: string[]
      try {
        const home = await homeDir()
        chosen = asList(
          await openDialog({
            directory: false,
            multiple: true,
            defaultPath: home,
            filters: [{ name: '所有文件', extensions: [] }],
          }),
        )
      } catch (error) {
        toast.error(`选择文件失败: ${errorText(error)}`)
        return
      }
      if (chosen.length === 0) {
        toast.info('未选择文件')
        return
      }

      const known = listedKeys()
      const kept: FileEntry[] = []
      let skipped = 0
      for (const chosenPath of chosen) {
        const { path, name } = splitFullPath(chosenPath)
        if (known.has(entryKey({ path, name }))) {
          skipped++
          continue
        }
        try {
          const metadata = await getFileMetadata(chosenPath)
          kept.push({
            name,
            path,
            size: metadata?.size ?? 0,
            lastModified: importedTime(metadata?.modified_at),
          })
        } catch (error) {
          toast.error(`处理文件失败: ${errorText(error)}`)
        }
      }

      if (skipped > 0) toast.warning(`${skipped} 个文件已存在,已自动跳过`)
      if (kept.length > 0) {
        fileStore.addFiles(kept)
        toast.success(`成功导入 ${kept.length} 个文件`)
      } else if (skipped === chosen.length) {
        toast.info('所选文件均已存在,未导入任何文件')
      }
    })
  }

  function importFolder(): Promise<void> {
    return underLock(async () => {
      try {
        const home = await homeDir()
        const chosen = asList(
          await openDialog({ directory: true, multiple: false, defaultPath: home }),
        )[0]
        if (chosen === undefined) {
          toast.info('未选择文件夹')
          return
        }

        const known = listedKeys()
        const listing = await readDir(chosen)
        const added: FileEntry[] = []
        let found = 0
        let skipped = 0
        for (const info of listing) {
          if (info.is_dir) continue
          found++
          if (known.has(entryKey(info))) {
            skipped++
            continue
          }
          added.push({
            name: info.name,
            path: info.path,
            size: info.size ?? 0,
            lastModified: importedTime(info.modified_at),
          })
        }

        if (skipped > 0) toast.warning(`${skipped} 个文件已存在,已自动跳过`)
        if (added.length > 0) {
          fileStore.addFiles(added)
          toast.success(`成功导入 ${added.length} 个文件`)
        } else if (found === 0) {
          toast.warning('所选文件夹中没有找到文件')
        } else {
          toast.info('所选文件夹中的文件均已存在,未导入任何文件')
        }
      } catch (error) {
        toast.error(`处理文件夹失败: ${errorText(error)}`)
      }
    })
  }

  if (getCurrentScope()) onScopeDispose(() => clearTimeout(releaseTimer))

  return { importFiles, importFolder, isImportLocked: () => locked }
}
