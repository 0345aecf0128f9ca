// Numbers that follow the file table: with the rule set's numberByTableOrder on,
// the index a file is given is its place in the table's whole shown set, under
// the table's sort and view mode, so the "序号" column and the numbers in the
// new names agree.
//
// Two orders depend on the names the pass is computing, and are settled so:
// - sorted by the new name, the files are numbered in list order (a name's
//   number would decide its own place);
// - in the view of affected files only, the files are first numbered by the
//   sort over all of them; those that this changes are then numbered again by
//   their place among themselves, and the names recomputed (see preview.ts).

import type { FileEntry } from '../types'
import { sortRows, type SortConfig } from '../page/file-table'

export interface TableOrder {
  mode: 'preview' | 'affected'
  sort: SortConfig
}

/** Whether the table's sort can order files before their new names are known. */
export function sortsBeforeNaming(sort: SortConfig): boolean {
  return Boolean(sort.prop && sort.order) && sort.prop !== 'newName'
}

/**
 * The indices of `entries` (the files that pass the filters, in list order) by
 * their place under the table's sort: `result[k]` is the index of `entries[k]`.
 */
export function tableIndices(entries: readonly FileEntry[], sort: SortConfig): number[] {
  const indices = entries.map((_, k) => k)
  if (!sortsBeforeNaming(sort)) return indices
  // The table sorts rows by the same comparison; equal values keep list order.
  const placed = entries.map((entry, k) => ({ ...entry, newName: '', k }))
  sortRows(placed, sort).forEach((row, place) => {
    indices[(row as (typeof placed)[number]).k] = place
  })
  return indices
}

/**
 * Renumbers the files that are changed among themselves, in the order their
 * first indices give: `result[k]` is the new index of `entries[k]`, and the
 * unchanged ones keep theirs.
 */
export function affectedIndices(indices: readonly number[], changed: readonly boolean[]): number[] {
  const byPlace = indices.map((index, k) => ({ index, k })).filter(({ k }) => changed[k])
  byPlace.sort((a, b) => a.index - b.index)
  const result = indices.slice()
  byPlace.forEach(({ k }, place) => (result[k] = place))
  return result
}
