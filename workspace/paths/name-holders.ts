// Who takes whose name. In a batch, a file's new name may be the current name
// of another file of the same batch: that file holds the name, and must move
// away before the first can take it. The preview's conflict check asks this to
// know that a row is not blocked by a listed file that leaves; the rename plan
// asks it to know which rename waits for which.

import { Locations, type IgnoresCase } from './locations'
import { LargeSet } from './large-maps'
import { folderKey, foldCase, type PathStyle } from './path-style'
import { pausesAfter, runToEnd } from '../page/sliced-work'

/** A file of the batch: `oldName` in the folder `path` is to be called `newName`. */
export interface NameMove {
  readonly path: string
  readonly oldName: string
  readonly newName: string
}

/** No move of the batch holds the name. */
export const NO_HOLDER = -1

/**
 * For each move, the index of the move whose file holds the name it wants,
 * or NO_HOLDER. Of two moves of one file, the first is the holder. A move
 * never holds its own new name (a case-only rename in a folder that ignores
 * case takes the name its own file has).
 */
export function findNameHolders(
  moves: readonly NameMove[],
  style: PathStyle,
  ignoresCase?: IgnoresCase,
): Int32Array {
  return runToEnd(nameHolderSteps(moves, style, ignoresCase))
}

/**
 * The search of findNameHolders, pausing (yielding) after every
 * ITEMS_PER_PAUSE moves of each of its passes, so that a caller may let the
 * page draw in between. The moves must not change until it has ended.
 */
export function* nameHolderSteps(
  moves: readonly NameMove[],
  style: PathStyle,
  ignoresCase?: IgnoresCase,
): Generator<void, Int32Array, void> {
  const holders = new Int32Array(moves.length).fill(NO_HOLDER)
  const folded = ignoresCase !== undefined && anyFolderIgnoresCase(moves, style, ignoresCase)
  if (!(yield* anyNewNameMayBeAnOldName(moves, folded))) return holders
  const byOldName = new Locations<number>(style, ignoresCase)
  // Backwards, so that of two moves of one file the first is the one found.
  for (let i = moves.length - 1; i >= 0; i--) {
    const move = moves[i] as NameMove
    byOldName.set(move.path, move.oldName, i)
    if (pausesAfter(i)) yield
  }
  for (let i = 0; i < moves.length; i++) {
    const move = moves[i] as NameMove
    const holder = byOldName.get(move.path, move.newName)
    if (holder !== undefined && holder !== i) holders[i] = holder
    if (pausesAfter(i)) yield
  }
  return holders
}

/**
 * Whether the folder of some move ignores letter case. Moves come in runs of
 * one folder, so each run asks once; a folder below one of them is reached
 * only by a new name with a separator, which anyNewNameMayBeAnOldName counts
 * on its own.
 */
function anyFolderIgnoresCase(
  moves: readonly NameMove[],
  style: PathStyle,
  ignoresCase: IgnoresCase,
): boolean {
  let asked: string | undefined
  for (const { path } of moves) {
    if (path === asked) continue
    asked = path
    if (ignoresCase(folderKey(path, style))) return true
  }
  return false
}

/**
 * Whether some move may wait for another: its new name is some move's
 * current name (in any folder, and in any letter case where some folder
 * ignores it), or it moves the file into a sub-folder. Most batches have no
 * such move, and need no map of folders at all.
 */
function* anyNewNameMayBeAnOldName(
  moves: readonly NameMove[],
  folded: boolean,
): Generator<void, boolean, void> {
  const key = folded ? foldCase : (name: string) => name
  const oldNames = new LargeSet()
  for (let i = 0; i < moves.length; i++) {
    oldNames.add(key((moves[i] as NameMove).oldName))
    if (pausesAfter(i)) yield
  }
  for (let i = 0; i < moves.length; i++) {
    const name = (moves[i] as NameMove).newName
    if (oldNames.has(key(name)) || name.includes('/') || name.includes('\\')) return true
    if (pausesAfter(i)) yield
  }
  return false
}
