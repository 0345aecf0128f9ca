// The file list: every file the user has gathered, in import order. It lives
// for the whole program, so it survives leaving the batch page.
//
// The list can hold a hundred thousand entries, so it is one shallow reference
// to frozen records: nothing inside it is ever wrapped in a reactive proxy.
// Writers either replace the array or change it in place and trigger it.

import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import type { FileEntry, RenameRecord } from '../types'
import { folderKey, hostPathStyle, locate, type PathStyle } from '../paths/path-style'
import { finishSliced, pausesAfter, runToEnd, WORK_SLICE_MS } from '../page/sliced-work'
import type { IgnoresCase } from '../paths/locations'
import { LargeMap } from '../paths/large-maps'

// An entry frozen already cannot change under the list: it is taken as it is.
const freezeEntry = (entry: FileEntry): FileEntry =>
  Object.isFrozen(entry) ? entry : Object.freeze({ ...entry })

/**
 * Finds "the first entry with this path and name", each entry at most once.
 * Entries are found by name first (the names' hashes are known already), then
 * by folder among the few of that name.
 */
class EntryFinder {
  private readonly positions = new LargeMap<number | number[]>()
  // Marked rather than deleted from the map: deleting costs as much as finding.
  private readonly taken: Uint8Array

  constructor(private readonly files: readonly FileEntry[]) {
    this.taken = new Uint8Array(files.length)
  }

  /** Makes the entry at `index` one to find; entries are added in list order. */
  add(index: number): void {
    const name = (this.files[index] as FileEntry).name
    const known = this.positions.get(name)
    if (known === undefined) this.positions.set(name, index)
    else if (typeof known === 'number') this.positions.set(name, [known, index])
    else known.push(index)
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

/**
 * The list `files` with the first entry at each record's old name moved to
 * its new name, pausing (yielding) every ITEMS_PER_PAUSE entries or records.
 * The entries are all found before any moves, so a batch that swaps two
 * names moves each file once.
 */
function* updatedListSteps(
  files: readonly FileEntry[],
  records: readonly RenameRecord[],
  style: PathStyle,
): Generator<void, FileEntry[], void> {
  const next = files.slice()
  const finder = new EntryFinder(next)
  for (let i = 0; i < next.length; i++) {
    finder.add(i)
    if (pausesAfter(i)) yield
  }
  const found: (number | undefined)[] = []
  for (let i = 0; i < records.length; i++) {
    const record = records[i] as RenameRecord
    const from = locate(record.path, record.oldName, style)
    found.push(finder.take(from.path, from.name))
    if (pausesAfter(i)) yield
  }
  for (let i = 0; i < records.length; i++) {
    if (pausesAfter(i)) yield
    const index = found[i]
    if (index === undefined) continue
    const record = records[i] as RenameRecord
    const to = locate(record.path, record.newName, style)
    const entry = next[index] as FileEntry
    // One copy: an entry spread from a spread costs V8 ten times as much.
    next[index] = Object.freeze(
      to.path === entry.path ? { ...entry, name: to.name } : { ...entry, ...to },
    )
  }
  return next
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
    // Joined in one copy (a push per entry costs a million files some 40 ms).
    const next = files.value.concat(entries)
    for (let i = files.value.length; i < next.length; i++) {
      next[i] = freezeEntry(next[i] as FileEntry)
    }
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
   * that folder as its path and keeps a name without separators. A long list
   * is updated in slices between which the page draws; the list is replaced
   * once, at the end.
   */
  async function updateFiles(records: readonly RenameRecord[]): Promise<void> {
    if (records.length === 0) return
    const style = hostPathStyle()
    const before = files.value
    const updating = finishSliced(updatedListSteps(before, records, style), WORK_SLICE_MS)
    // A short list is updated at once, in the same turn as the changes made with it.
    if (!(updating instanceof Promise)) return setFiles(updating)
    const next = (await updating) as FileEntry[]
    // The list was replaced meanwhile: the records apply to the list as it is now.
    setFiles(
      files.value === before ? next : runToEnd(updatedListSteps(files.value, records, style)),
    )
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
