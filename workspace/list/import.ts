// Gathering files into the list: from the multi-file dialog (each file
// measured by the host), from a folder dialog (the host lists the tree), or
// from files and folders dropped on the window. All three take the same step
// from paths to entries to one report. One lock, shared by the two dialog
// imports, keeps them from overlapping and keeps 1000 ms between the end of
// one and the start of the next. A sub-folder that cannot be read is left
// out and named; the host reads folders off the window's thread and tells how
// many files it has found while a long listing runs.

import { reactive } from 'vue'
import {
  folderIgnoresCase,
  getFileMetadata,
  homeDir,
  listen,
  openDialog,
  readDir,
  type FileInfo,
  type FolderListing,
  type ListingProgress,
  type SkippedFolder,
} from '../host'
import { useFileStore } from './file-store'
import { errorText } from '../errors'
import { toast } from '../page/toast'
import { boundedLines } from '../rename/rename-report'
import { type FileEntry } from '../types'
import { fileKey } from '../paths/path-style'
import { hostPathStyle, splitFullPath } from '../paths/path-style'
import { guardFlag, runGuarded } from '../page/guarded-command'
import { forEachSliced } from '../page/sliced-work'
import { LargeSet } from '../paths/large-maps'
import { useRunGuard } from '../page/run-guard'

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

// Frozen when made, so that the list takes it as it is instead of copying it.
const entryFromListing = (info: FileInfo, path: string): FileEntry =>
  Object.freeze({
    name: info.name,
    path,
    size: info.size ?? 0,
    lastModified: importedTime(info.modified_at),
  })

/** What one import has found so far. */
class ImportBatch {
  readonly kept: FileEntry[] = []
  /** Sub-folders the host could not read. */
  readonly unreadable: SkippedFolder[] = []
  /** Folders whose file system ignores letter case. */
  readonly caseless = new Set<string>()
  /** The folders of files chosen one by one, which no listing has told about. */
  readonly chosenFolders = new Set<string>()
  found = 0
  skipped = 0
  failed = 0
  private readonly known = new LargeSet()
  /** The folder of the last file taken from a listing, whose files come folder by folder. */
  private folder = ''

  /** A batch that knows the keys of the list when the import starts, read in slices. */
  static async startingFrom(listed: readonly FileEntry[]): Promise<ImportBatch> {
    const batch = new ImportBatch()
    await forEachSliced(listed, (entry) => batch.known.add(fileKey(entry)))
    return batch
  }

  /** Counts a file found; true when it is new to the list and to this import. */
  claim(file: { path: string; name: string }): boolean {
    this.found++
    const key = fileKey(file)
    if (this.known.has(key)) {
      this.skipped++
      return false
    }
    this.known.add(key)
    return true
  }

  /** Leaves out the kept files that another import has listed meanwhile. */
  async dropListedSince(listed: readonly FileEntry[]): Promise<void> {
    const listedKeys = new LargeSet()
    await forEachSliced(listed, (entry) => listedKeys.add(fileKey(entry)))
    let kept = 0
    await forEachSliced(this.kept, (entry) => {
      if (!listedKeys.has(fileKey(entry))) this.kept[kept++] = entry
    })
    this.skipped += this.kept.length - kept
    // Cut in place: a spread of a huge list into a call overflows the stack.
    this.kept.length = kept
  }

  /**
   * Takes the files of a listing, and notes what it skipped and where case
   * does not count. A listing may hold a hundred thousand files: the page
   * draws between slices of them.
   */
  async takeListing(listing: FolderListing): Promise<void> {
    await forEachSliced(listing.files, (info) => {
      if (info.is_dir || !this.claim(info)) return
      // One string for all the files of a folder: a listing parsed from text
      // gives each file a copy of its own, some 50 bytes a file kept for as
      // long as the file is listed.
      if (info.path !== this.folder) this.folder = info.path
      this.kept.push(entryFromListing(info, this.folder))
    })
    for (const skipped of listing.skipped) this.unreadable.push(skipped)
    for (const folder of listing.caseless) this.caseless.add(folder)
  }
}

/** Takes the files one path brings into the batch; fails with the host's error text. */
type PathReader = (fullPath: string, batch: ImportBatch) => Promise<void>

/** A file chosen by its full path: its key decides first, then the host measures it. */
const readChosenFile: PathReader = async (fullPath, batch) => {
  const { path, name } = splitFullPath(fullPath)
  if (!batch.claim({ path, name })) return
  const metadata = await getFileMetadata(fullPath)
  batch.chosenFolders.add(path)
  batch.kept.push({
    name,
    path,
    size: metadata?.size ?? 0,
    lastModified: importedTime(metadata?.modified_at),
  })
}

/** A folder: every file below it that the host could read. */
const readFolder: PathReader = async (folder, batch) => {
  await batch.takeListing(await readDir(folder))
}

const succeeds = (call: Promise<unknown>): Promise<boolean> =>
  call.then(
    () => true,
    () => false,
  )

/**
 * A dropped path, which may be a file or a folder. The host lists folders
 * only; a folder that cannot be listed still has metadata when asked for with
 * a separator at its end, where a file has none.
 */
const readDroppedPath: PathReader = async (fullPath, batch) => {
  let listing: FolderListing | undefined
  let listingError: unknown
  try {
    listing = await readDir(fullPath)
  } catch (error) {
    listingError = error
  }
  if (listing) {
    await batch.takeListing(listing)
    return
  }
  const separator = hostPathStyle() === 'windows' ? '\\' : '/'
  if (await succeeds(getFileMetadata(fullPath + separator))) throw listingError
  await readChosenFile(fullPath, batch)
}

interface ImportTexts {
  failure: (fullPath: string, error: string) => string
  /** Nothing found at all. */
  noneFound: string
  /** Everything found was listed already. */
  allListed: string
}

const FILE_TEXTS: ImportTexts = {
  failure: (_, error) => `处理文件失败: ${error}`,
  noneFound: '所选文件均已存在,未导入任何文件',
  allListed: '所选文件均已存在,未导入任何文件',
}

const FOLDER_TEXTS: ImportTexts = {
  failure: (_, error) => `处理文件夹失败: ${error}`,
  noneFound: '所选文件夹中没有找到文件',
  allListed: '所选文件夹中的文件均已存在,未导入任何文件',
}

// Several paths may fail in one drop, so each message names its path.
const DROP_TEXTS: ImportTexts = {
  failure: (fullPath, error) => `文件处理失败: ${fullPath}: ${error}`,
  noneFound: '所选文件夹中没有找到文件',
  allListed: '所选文件均已存在,未导入任何文件',
}

/**
 * The folders among these whose file system ignores letter case. A folder
 * the host cannot tell about counts as one that keeps case apart.
 */
async function caselessAmong(folders: readonly string[]): Promise<string[]> {
  const answers = await Promise.all(
    folders.map((folder) => folderIgnoresCase(folder).catch(() => false)),
  )
  return folders.filter((_, i) => answers[i] === true)
}

/** A long listing's count shows once it has run this long. */
export const READING_SHOWN_AFTER_MS = 300

export function useImports() {
  const fileStore = useFileStore()
  /** A folder listing in flight: "正在读取 n 个文件…" while it takes long. */
  const reading = reactive({ shown: false, count: 0 })
  let listening: Promise<unknown> | undefined
  const followListings = () => {
    listening ??= listen<ListingProgress>('read-dir-progress', ({ payload }) => {
      reading.count = payload.count
    }).catch((error) => console.error('read-dir-progress:', error))
  }
  const lock = guardFlag()
  const guard = useRunGuard()

  async function underLock(run: () => Promise<void>): Promise<void> {
    await guard.exclusively('import', () => runGuarded(lock, run, IMPORT_LOCK_RELEASE_MS))
  }

  /** Reads each path in turn, reports a failed path and goes on, then adds the new files at once. */
  async function importPaths(
    paths: readonly string[],
    read: PathReader,
    texts: ImportTexts,
  ): Promise<void> {
    const revisionAtStart = fileStore.revision
    const batch = await ImportBatch.startingFrom(fileStore.files)
    followListings()
    reading.count = 0
    const showReading = setTimeout(() => (reading.shown = true), READING_SHOWN_AFTER_MS)
    try {
      for (const fullPath of paths) {
        try {
          await read(fullPath, batch)
        } catch (error) {
          batch.failed++
          toast.error(texts.failure(fullPath, errorText(error)))
        }
      }
      const unknown = [...batch.chosenFolders].filter((folder) => !batch.caseless.has(folder))
      for (const folder of await caselessAmong(unknown)) batch.caseless.add(folder)
    } finally {
      clearTimeout(showReading)
      reading.shown = false
    }
    if (fileStore.revision !== revisionAtStart) await batch.dropListedSince(fileStore.files)
    fileStore.markCaseless(batch.caseless)

    if (batch.unreadable.length > 0) {
      const lines = batch.unreadable.map(({ path, error }) => `${path}（${error}）`)
      toast.warning(`以下文件夹无法读取，已跳过：\n${boundedLines(lines).join('\n')}`)
    }

    if (batch.skipped > 0) toast.warning(`${batch.skipped} 个文件已存在,已自动跳过`)
    if (batch.kept.length > 0) {
      fileStore.addFiles(batch.kept)
      toast.success(`成功导入 ${batch.kept.length} 个文件`)
    } else if (batch.failed > 0) {
      // The failures have been reported; there is nothing else to say.
    } else if (batch.found === 0) {
      toast.warning(texts.noneFound)
    } else {
      toast.info(texts.allListed)
    }
  }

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
      await importPaths(chosen, readChosenFile, FILE_TEXTS)
    })
  }

  function importFolder(): Promise<void> {
    return underLock(async () => {
      let folder: string | undefined
      try {
        const home = await homeDir()
        folder = asList(
          await openDialog({ directory: true, multiple: false, defaultPath: home }),
        )[0]
      } catch (error) {
        toast.error(`处理文件夹失败: ${errorText(error)}`)
        return
      }
      if (folder === undefined) {
        toast.info('未选择文件夹')
        return
      }
      await importPaths([folder], readFolder, FOLDER_TEXTS)
    })
  }

  /** Files and folders dropped on the window, mixed, in the order given. */
  async function importDroppedPaths(paths: readonly string[]): Promise<void> {
    await guard.exclusively('import', () => importPaths(paths, readDroppedPath, DROP_TEXTS))
  }

  return { reading, importFiles, importFolder, importDroppedPaths }
}

export type Imports = ReturnType<typeof useImports>
