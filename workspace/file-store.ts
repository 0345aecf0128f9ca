// The file list: every file the user has gathered, in import order. It lives
// for the whole program, so it survives leaving the batch page.
//
// The list can hold a hundred thousand entries, so it is one shallow reference
// to frozen records: nothing inside it is ever wrapped in a reactive proxy.
// Writers either replace the array or change it in place and trigger it.

import { defineStore } from 'pinia'
import { ref, shallowRef, triggerRef } from 'vue'
import { entryKey, type FileEntry, type RenameRecord } from './types'

const freezeEntry = (entry: FileEntry): FileEntry => Object.freeze({ ...entry })

/**
 * Finds "the first entry with this path and name" again and again while
 * entries are renamed one after another, without scanning the list each time.
 */
class EntryFinder {
  private readonly positions = new Map<string, number[]>()

  constructor(readonly files: FileEntry[]) {
    files.forEach((entry, index) => this.add(entryKey(entry), index))
  }

  /** Renames the first entry at `path` called `oldName`; false when none is listed. */
  rename(path: string, oldName: string, newName: string): boolean {
    const oldKey = entryKey({ path, name: oldName })
    const indices = this.positions.get(oldKey)
    const index = indices?.shift()
    if (index === undefined) return false
    if (indices?.length === 0) this.positions.delete(oldKey)
    const entry = this.files[index] as FileEntry
    this.files[index] = Object.freeze({ ...entry, name: newName })
    this.add(entryKey({ path, name: newName }), index)
    return true
  }

  private add(key: string, index: number): void {
    const indices = this.positions.get(key)
    if (!indices) {
      this.positions.set(key, [index])
      return
    }
    let at = indices.length
    while (at > 0 && (indices[at - 1] as number) > index) at--
    indices.splice(at, 0, index)
  }
}

export const useFileStore = defineStore('file', () => {
  const files = shallowRef<FileEntry[]>([])
  /** Counts every change to the list or to one of its entries; the preview watches it. */
  const revision = ref(0)
  let finder: EntryFinder | undefined

  function setFiles(next: FileEntry[]): void {
    finder = undefined
    files.value = next
    revision.value++
  }

  /** Appends the entries, in order. */
  function addFiles(entries: readonly FileEntry[]): void {
    setFiles(files.value.concat(entries.map(freezeEntry)))
  }

  function clearFiles(): void {
    setFiles([])
  }

  /** Drops the entries that `remove` accepts. */
  function removeFiles(remove: (entry: FileEntry) => boolean): void {
    setFiles(files.value.filter((entry) => !remove(entry)))
  }

  /** Gives each record's new name to the first entry that still has its old name. */
  function updateFiles(records: readonly RenameRecord[]): void {
    const next = files.value.slice()
    const batchFinder = new EntryFinder(next)
    for (const record of records) batchFinder.rename(record.path, record.oldName, record.newName)
    setFiles(next)
  }

  /**
   * Renames one entry in place (undo and redo do this as each answer comes
   * in). Returns false when no entry at `path` is called `oldName`.
   */
  function renameEntry(path: string, oldName: string, newName: string): boolean {
    if (finder?.files !== files.value) finder = new EntryFinder(files.value)
    const renamed = finder.rename(path, oldName, newName)
    if (renamed) {
      triggerRef(files)
      revision.value++
    }
    return renamed
  }

  return { files, revision, addFiles, clearFiles, removeFiles, updateFiles, renameEntry }
})
