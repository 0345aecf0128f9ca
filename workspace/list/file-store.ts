// The file list: every file the user has gathered, in import order. It lives
// for the whole program, so it survives leaving the batch page.
//
// The list can hold a hundred thousand entries, so it is one shallow reference
// to frozen records: nothing inside it is ever wrapped in a reactive proxy.
// Writers either replace the array or change it in place and trigger it.

import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import type { FileEntry, RenameRecord } from '../types'
import { folderKey, locate } from '../paths/path-style'
import type { IgnoresCase } from '../paths/locations'

// An entry frozen already cannot change under the list: it is taken as it is.
const freezeEntry = (entry: FileEntry): FileEntry =>
  Object.isFrozen(entry) ? entry : Object.freeze({ ...entry })

/**
 * Finds "the first entry with this path and name", each entry at most once.
 * Entries are found by name first (the names' hashes are known already), then
 * by folder among the few of that name.
 */
class EntryFinder {
  private readonly positions = new Map<string, number | number[]>()
  // Marked rather than deleted from the map: deleting costs as much as finding.
  private readonly taken: Uint8Array

  constructor(private readonly files: readonly FileEntry[]) {
    this.taken = new Uint8Array(files.length)
    files.forEach((entry, index) => {
      const known = this.positions.get(entry.name)
      if (known === undefined) this.positions.set(entry.name, index)
      else if (typeof known === 'number') this.positions.set(entry.name, [known, index])
      else known.push(index)
    })
  }

  /** The position of the first entry at `path` called `name` not taken yet. */
  take(path: string, name: string): number | undefined {
    const known = this.positions.get(name)
    if (known === undefined) return undefined
    if (typeof known === 'number') return this.claim(known, path) ? known : undefined
    return known.find((index) => this.claim(index, path))
  }

  private claim(index: number, path: string): boolean {
    if (this.taken[index] === 1 || (this.files[index] as FileEntry).path !== path) return false
    this.taken[index] = 1
    return true
  }
}

export const useFileStore = defineStore('file', () => {
  const files = shallowRef<FileEntry[]>([])
  /** Counts every change to the list or to one of its entries; the preview watches it. */
  const revision = ref(0)

  /** The keys of the listed folders whose file system ignores letter case, as the host tells. */
  const caselessFolders = new Set<string>()
  const ignoresCase: IgnoresCase = (key) => caselessFolders.size > 0 && caselessFolders.has(key)

  function markCaseless(folders: Iterable<string>): void {
    for (const folder of folders) caselessFolders.add(folderKey(folder))
  }

  function setFiles(next: FileEntry[]): void {
    files.value = next
    revision.value++
  }

  /** Appends the entries, in order. */
  function addFiles(entries: readonly FileEntry[]): void {
    const next = files.value.slice()
    // One at a time: a spread of a huge list into a call overflows the stack.
    for (const entry of entries) next.push(freezeEntry(entry))
    setFiles(next)
  }

  function clearFiles(): void {
    setFiles([])
  }

  /** Drops the entries that `remove` accepts. */
  function removeFiles(remove: (entry: FileEntry) => boolean): void {
    setFiles(files.value.filter((entry) => !remove(entry)))
  }

  /**
   * Moves the first entry at each record's old name to its new name. Either
   * name may address a sub-folder of the record's folder: the entry then takes
   * that folder as its path and keeps a name without separators. The entries
   * are all found before any moves, so a batch that swaps two names moves
   * each file once.
   */
  function updateFiles(records: readonly RenameRecord[]): void {
    if (records.length === 0) return
    const next = files.value.slice()
    const finder = new EntryFinder(next)
    const found = records.map((record) => {
      const from = locate(record.path, record.oldName)
      return finder.take(from.path, from.name)
    })
    records.forEach((record, i) => {
      const index = found[i]
      if (index === undefined) return
      const to = locate(record.path, record.newName)
      const entry = next[index] as FileEntry
      // One copy: an entry spread from a spread costs V8 ten times as much.
      next[index] = Object.freeze(
        to.path === entry.path ? { ...entry, name: to.name } : { ...entry, ...to },
      )
    })
    setFiles(next)
  }

  return {
    files,
    revision,
    ignoresCase,
    markCaseless,
    addFiles,
    clearFiles,
    removeFiles,
    updateFiles,
  }
})
