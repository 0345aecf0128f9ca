// Finds, before anything is touched, the preview rows whose new name cannot be
// given: a name the file system would refuse or that leaves the folder, a name
// that two rows of one folder get, and a name that a listed file keeps. A row
// whose new name is the current name of another row that moves away is not a
// conflict: the rename plan waits for that row. In a folder whose file system
// ignores letter case, names that differ only in case are the same name.

import { Locations, type IgnoresCase } from '../paths/locations'
import { findNameHolders, NO_HOLDER, type NameMove } from '../paths/name-holders'
import { runToEnd } from '../page/sliced-work'
import { newNameProblem, subFolderOf } from '../paths/name-rules'
import type { PathStyle } from '../paths/path-style'
import type { FileEntry, PreviewRow } from '../types'

const asMove = (row: PreviewRow): NameMove => ({
  path: row.path,
  oldName: row.name,
  newName: row.newName,
})

/** What the table says of a row beside its new name. */
export type RowNote =
  | { readonly kind: 'conflict'; readonly reason: string }
  /** The file lacks a value its template needs ("缺少元数据：…"), so it keeps its name. */
  | { readonly kind: 'missing'; readonly reason: string }
  /** The file moves into a sub-folder of its folder, named in full. */
  | { readonly kind: 'moves'; readonly folder: string }

export type RowNotes = ReadonlyMap<PreviewRow, RowNote>

/** How many rows or files the search looks at between two of its pauses. */
const ITEMS_PER_STEP = 1024

/**
 * One pass over the changed rows and one over the listed files, with a map
 * per folder from each wanted name to the rows that want it. `files` is the
 * whole list, filtered out or not: a file the filters hide keeps its name too.
 */
export function findRowNotes(
  rows: readonly PreviewRow[],
  files: readonly FileEntry[],
  style: PathStyle,
  ignoresCase?: IgnoresCase,
): RowNotes {
  return runToEnd(rowNoteSteps(rows, files, style, ignoresCase))
}

/**
 * The search of findRowNotes, pausing (yielding) after every ITEMS_PER_STEP
 * rows or files, so that a caller may let the page draw in between; it ends
 * with the notes. The rows must not change until it has ended.
 */
export function* rowNoteSteps(
  rows: readonly PreviewRow[],
  files: readonly FileEntry[],
  style: PathStyle,
  ignoresCase?: IgnoresCase,
): Generator<void, RowNotes, void> {
  let sincePause = 0
  const due = () => ++sincePause % ITEMS_PER_STEP === 0
  const notes = new Map<PreviewRow, RowNote>()
  const conflict = (row: PreviewRow, reason: string) => notes.set(row, { kind: 'conflict', reason })

  // Rows by the name they want. Names are nearly always wanted once, so each
  // row costs one insertion; only when a name comes twice are its rows found.
  const changed: PreviewRow[] = []
  // The index in `changed` of the row that wants each name.
  const wanted = new Locations<number>(style, ignoresCase)
  let sharedNames: Locations<PreviewRow[]> | undefined
  for (const row of rows) {
    if (due()) yield
    if (row.newName === row.name) continue
    changed.push(row)
    const problem = newNameProblem(row.newName, style)
    if (problem !== null) conflict(row, problem)
    else if (!wanted.set(row.path, row.newName, changed.length - 1)) {
      sharedNames ??= new Locations(style, ignoresCase)
      sharedNames.set(row.path, row.newName, [])
    }
  }
  if (changed.length === 0) return notes
  if (sharedNames) {
    const shared: PreviewRow[][] = []
    for (const row of changed) {
      if (due()) yield
      if (notes.has(row)) continue
      const rowsWanting = sharedNames.get(row.path, row.newName)
      if (rowsWanting && rowsWanting.push(row) === 1) shared.push(rowsWanting)
    }
    for (const rowsWanting of shared) {
      for (const row of rowsWanting) {
        if (due()) yield
        conflict(row, `另有 ${rowsWanting.length - 1} 个文件也将得到这个新名称`)
      }
    }
  }

  // A listed file at a wanted name blocks the row that wants it unless that
  // file is a row that moves away: then the rename waits for it. Who holds
  // whose name is only worked out once such a file is found.
  let holders: Int32Array | undefined
  const waitsForAMove = (index: number) => {
    holders ??= findNameHolders(changed.map(asMove), style, ignoresCase)
    const holder = holders[index] as number
    return holder !== NO_HOLDER && !notes.has(changed[holder] as PreviewRow)
  }
  // A row's own file sits at its wanted name when only the letter case changes.
  const isOwnFile = (row: PreviewRow, file: FileEntry) =>
    file.name === row.name && file.path === row.path
  const blocked: PreviewRow[] = []
  for (const file of files) {
    if (due()) yield
    const index = wanted.get(file.path, file.name)
    if (index === undefined) continue
    const row = changed[index] as PreviewRow
    if (notes.has(row) || isOwnFile(row, file)) continue
    if (!waitsForAMove(index)) blocked.push(row)
  }
  // A row that cannot move keeps its name, which blocks the row that wanted it, and so on.
  while (blocked.length > 0) {
    if (due()) yield
    const row = blocked.pop() as PreviewRow
    if (notes.has(row)) continue
    conflict(row, `新名称与保持原名的文件“${row.newName}”相同`)
    const waiting = wanted.get(row.path, row.name)
    if (waiting !== undefined && !notes.has(changed[waiting] as PreviewRow)) {
      blocked.push(changed[waiting] as PreviewRow)
    }
  }

  for (const row of changed) {
    if (due()) yield
    if (notes.has(row)) continue
    const subFolder = subFolderOf(row.newName, style)
    if (subFolder !== null) notes.set(row, { kind: 'moves', folder: row.path + '/' + subFolder })
  }
  return notes
}
