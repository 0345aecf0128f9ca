// The file list: every file the user has gathered, in import order. It lives
// for the whole program, so it survives leaving the batch page.
//
// The list can hold a hundred thousand entries, so it is one shallow reference
// to frozen records: nothing inside it is ever wrapped in a reactive proxy.
// Writers either replace the array or change it in place and trigger it.

import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import type { FileEntry, RenameRecord } from '../types'

const freezeEntry = (entry: FileEntry): FileEntry => Object.freeze({ ...entry })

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

  function setFiles(next: FileEntry[]): void {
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

  /**
   * Gives each record's new name to the first entry with its old name. The
   * entries are all found before any is renamed, so a batch that swaps two
   * names renames each file once.
   */
  function updateFiles(records: readonly RenameRecord[]): void {
    if (records.length === 0) return
    const next = files.value.slice()
    const finder = new EntryFinder(next)
    const found = records.map((record) => finder.take(record.path, record.oldName))
    records.forEach((record, i) => {
      const index = found[i]
      // One copy: an entry spread from a spread costs V8 ten times as much.
      if (index !== undefined)
        next[index] = Object.freeze({ ...(next[index] as FileEntry), name: record.newName })
    })
    setFiles(next)
  }

  return { files, revision, addFiles, clearFiles, removeFiles, updateFiles }
})
