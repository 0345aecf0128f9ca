// The preview: every listed file that passes the filters, with the name the
// rules give it. A pass runs over the whole list after every change to the
// files, the filters or the rules; there is no cache between passes.
//
// A pass is a numbered job. It runs in slices of about 30 ms and yields to the
// page between them, so a slow script never freezes the window; a newer pass
// abandons the one in flight, and whoever needs current rows (execution, the
// "刷新" button) awaits the latest pass and gets its outcome.
//
// After a long pass, the next one first writes the new names of the rows the
// table draws into them, so that a keystroke shows within a frame; the rest
// follow with the pass. Only a pass that ends makes rows that count (for
// "执行" too): a pass that fails puts back the names its first look wrote.

import {
  getCurrentScope,
  onScopeDispose,
  reactive,
  ref,
  shallowRef,
  toRaw,
  watch,
  type Ref,
  type WatchStopHandle,
} from 'vue'
import {
  characterConversionReady,
  ConversionCache,
  missingMetadataText,
  prepareCharacterConversion,
  prepareRenameEngine,
  RenameEngine,
  ruleSetUsesMetadata,
  type CleanedValue,
  type FileOutcome,
  type MediaMetadata,
  METADATA_FIELD_LABELS,
  type MetadataField,
  type NameSystem,
  removedCharacter,
  type RemovedCharacter,
  type RuleSet,
} from '@engine/index'
import { readMetadata } from '../host/index'
import { useFileStore } from '../list/file-store'
import { passesFilters } from './filters'
import { rowNoteSteps, type RowNote, type RowNotes } from './conflicts'
import { affectedIndices, tableIndices, type TableOrder } from './table-order'
import { MetadataCache, type ReadMetadata } from './metadata-cache'
import {
  finishSliced,
  runSliced,
  runToEnd,
  yieldToPage,
  type SliceControl,
} from '../page/sliced-work'
import { hostPathStyle } from '../paths/path-style'
import type { FileEntry, FilterCondition, PreviewRow } from '../types'

export { isChanged } from '../types'

interface NameEngine {
  processFile(
    name: string,
    index: number,
    lastModified: number,
    metadata?: MediaMetadata | null,
  ): Pick<FileOutcome, 'newName' | 'missing' | 'cleaned' | 'unrepaired'>
}

/**
 * How long a pass works before it lets the page draw and handle input: with a
 * collection of the page's garbage on top, still well within 100 ms.
 */
export const PASS_SLICE_MS = 20

/** How a pass ended. */
export type PassOutcome =
  | { readonly kind: 'done'; readonly rows: readonly PreviewRow[] }
  /** The engine failed on a row; the previous rows stay shown. */
  | { readonly kind: 'failed'; readonly error: unknown }
  /** The page was left before the pass ended: nothing of it is shown. */
  | { readonly kind: 'left' }

/** Resumes once the page has drawn what it holds now (at once where nothing is drawn). */
const afterNextFrame = (): Promise<void> =>
  typeof requestAnimationFrame === 'function'
    ? new Promise((resume) => requestAnimationFrame(() => setTimeout(resume, 0)))
    : yieldToPage()

/** A pass stops once a newer pass has taken over, and tells how many files are done as it yields. */
export type PassControl = SliceControl

/** How a pass numbers the files and what it knows of them beside their names. */
export interface PassNaming {
  /** The table's order, when the numbers follow it; list order otherwise. */
  tableOrder?: TableOrder | null
  /** The metadata read for a file, given with its place in the list; none when the rules read no metadata. */
  metadataOf?: (entry: FileEntry, position: number) => MediaMetadata | null
}

/** What the metadata did to one file's name: the values it lacked, the text it cleaned. */
export interface MetadataNote {
  missing: readonly MetadataField[]
  cleaned: readonly CleanedValue[]
}

/** What a pass computes: where the files that pass the filters stand in the list, and their new names. */
export interface PassNames {
  positions: number[]
  newNames: string[]
  /** By the place in `positions`, for the files whose metadata lacked or was cleaned. */
  metadataNotes: Map<number, MetadataNote>
  /** By the place in `positions`, why "修复乱码" left a file's name as it was. */
  repairNotes: Map<number, string>
}

/** The files of the list that pass the filters, by their place in the list. */
export function filteredPositions(
  files: readonly FileEntry[],
  filters: readonly FilterCondition[],
): number[] {
  return runToEnd(filteredPositionSteps(files, filters))
}

/** The steps of filteredPositions, pausing after every 1024 files. */
function* filteredPositionSteps(
  files: readonly FileEntry[],
  filters: readonly FilterCondition[],
): Generator<void, number[], void> {
  const positions: number[] = []
  for (let i = 0; i < files.length; i++) {
    if (i % 1024 === 1023) yield
    if (filters.length === 0 || passesFilters(files[i] as FileEntry, filters)) positions.push(i)
  }
  return positions
}

/**
 * One pass: the filtered entries, numbered from 0 in list order (or in the
 * table's order, see table-order.ts), with their new names. Gives up (returns
 * null) at a slice boundary once `stillWanted` says a newer pass has taken over.
 */
export async function computeNewNames(
  files: readonly FileEntry[],
  filters: readonly FilterCondition[],
  engine: NameEngine,
  control: PassControl = {},
  { tableOrder = null, metadataOf = () => null }: PassNaming = {},
): Promise<PassNames | null> {
  const filtering = finishSliced(
    filteredPositionSteps(files, filters),
    PASS_SLICE_MS,
    control.stillWanted,
  )
  const positions = filtering instanceof Promise ? await filtering : filtering
  if (positions === null) return null
  // Positions are in list order, each once: as many as there are files are every file.
  const entries =
    positions.length === files.length
      ? files
      : positions.map((position) => files[position] as FileEntry)
  let indices = tableOrder ? tableIndices(entries, tableOrder.sort) : null
  const newNames = new Array<string>(entries.length)
  const metadataNotes = new Map<number, MetadataNote>()
  const repairNotes = new Map<number, string>()
  const name = (k: number) => {
    const entry = entries[k] as FileEntry
    const outcome = engine.processFile(
      entry.name,
      indices ? (indices[k] as number) : k,
      entry.lastModified,
      metadataOf(entry, positions[k] as number),
    )
    newNames[k] = outcome.newName
    if (outcome.missing.length > 0 || outcome.cleaned.length > 0) {
      metadataNotes.set(k, { missing: outcome.missing, cleaned: outcome.cleaned })
    } else metadataNotes.delete(k)
    if (outcome.unrepaired !== undefined) repairNotes.set(k, outcome.unrepaired)
    else repairNotes.delete(k)
  }
  if (!(await runSliced(entries.length, name, control, PASS_SLICE_MS))) return null

  // Only the changed files are shown, so only they are counted: number them
  // again among themselves until the set of changed files holds still (a new
  // number can, rarely, give a file its own name back).
  if (indices && tableOrder?.mode === 'affected') {
    for (let round = 0; round < 3; round++) {
      const changed = entries.map((entry, k) => newNames[k] !== entry.name)
      const renumbered = affectedIndices(indices, changed)
      const moved = renumbered.flatMap((index, k) => (index !== indices![k] ? [k] : []))
      if (moved.length === 0) break
      indices = renumbered
      const redo = (i: number) => name(moved[i] as number)
      const again = { stillWanted: control.stillWanted }
      if (!(await runSliced(moved.length, redo, again, PASS_SLICE_MS))) return null
    }
  }
  return { positions, newNames, metadataNotes, repairNotes }
}

type Row = { -readonly [K in keyof PreviewRow]: PreviewRow[K] }

/**
 * The rows of the passes over one file list. A file keeps its row from pass to
 * pass, with the new name of the latest pass written in, so a keystroke over
 * 100,000 files makes no new records; a changed list starts afresh. Rows are
 * plain records: the list travels in shallow references only, so no proxy
 * ever wraps one.
 */
class RowKeeper {
  private files: readonly FileEntry[] | null = null
  private rowAt: (Row | undefined)[] = []
  /** Whether a pass has shown rows of rowAt: until then a pass may make them in slices. */
  private shown = false

  /**
   * The rows of a pass. The first pass over a list makes a record for every
   * file, in slices (null once `stillWanted` says no after a slice);
   * later passes write their names into the rows in one go, so that rows
   * shown never hold the names of a pass given up half way.
   */
  rowsFor(
    files: readonly FileEntry[],
    { positions, newNames }: PassNames,
    stillWanted: () => boolean = () => true,
  ): Row[] | null | Promise<Row[] | null> {
    if (files !== this.files) {
      this.files = files
      this.rowAt = []
      this.shown = false
    }
    const rows = new Array<Row>(positions.length)
    const place = (k: number) => {
      const position = positions[k] as number
      const newName = newNames[k] as string
      let row = this.rowAt[position]
      if (row === undefined) {
        const entry = files[position] as FileEntry
        row = {
          name: entry.name,
          path: entry.path,
          size: entry.size,
          lastModified: entry.lastModified,
          newName,
        }
        this.rowAt[position] = row
      } else {
        row.newName = newName
      }
      rows[k] = row
    }
    const steps = this.placing(rows, place)
    return this.shown ? runToEnd(steps) : finishSliced(steps, PASS_SLICE_MS, stillWanted)
  }

  /** Places every row, pausing after every 1024. */
  private *placing(rows: Row[], place: (k: number) => void): Generator<void, Row[], void> {
    for (let k = 0; k < rows.length; k++) {
      if (k % 1024 === 1023) yield
      place(k)
    }
    this.shown = true
    return rows
  }
}

/**
 * Runs `callback` once before the next frame is drawn, however often it is
 * asked for in between. Where there are no frames (tests), it runs on the
 * next microtask.
 */
function createFrameScheduler(callback: () => void) {
  let requested = false
  const request =
    typeof requestAnimationFrame === 'function'
      ? (run: () => void) => requestAnimationFrame(run)
      : (run: () => void) => queueMicrotask(run)
  return {
    schedule(): void {
      if (requested) return
      requested = true
      request(() => {
        if (!requested) return
        requested = false
        callback()
      })
    },
    /** Forgets a pending request (a pass that starts now makes it pointless). */
    cancel(): void {
      requested = false
    },
    get pending(): boolean {
      return requested
    },
  }
}

/**
 * The conflicts with the files that lack metadata their template needs added,
 * each marked apart: such a file keeps its name, and "执行" leaves it alone.
 */
function withMetadataNotes(
  notes: RowNotes,
  rows: readonly PreviewRow[],
  metadataNotes: ReadonlyMap<number, MetadataNote>,
): RowNotes {
  if (metadataNotes.size === 0) return notes
  const all = new Map<PreviewRow, RowNote>(notes)
  for (const [k, { missing }] of metadataNotes) {
    if (missing.length > 0)
      all.set(rows[k] as PreviewRow, { kind: 'missing', reason: missingMetadataText(missing) })
  }
  return all
}

function cleanedNotesOf(
  rows: readonly PreviewRow[],
  metadataNotes: ReadonlyMap<number, MetadataNote>,
  system: NameSystem,
): ReadonlyMap<PreviewRow, string> {
  const notes = new Map<PreviewRow, string>()
  for (const [k, { missing, cleaned }] of metadataNotes) {
    if (missing.length === 0 && cleaned.length > 0)
      notes.set(rows[k] as PreviewRow, cleanedText(cleaned, system))
  }
  return notes
}

function byRow(
  rows: readonly PreviewRow[],
  notes: ReadonlyMap<number, string>,
): ReadonlyMap<PreviewRow, string> {
  const byRows = new Map<PreviewRow, string>()
  for (const [k, note] of notes) byRows.set(rows[k] as PreviewRow, note)
  return byRows
}

export interface PreviewOptions {
  ruleSet: RuleSet
  filters: Ref<FilterCondition[]>
  /** The file table's view mode and sort, which the numbers follow when the rule set says so. */
  view?: TableOrder
  /** Reads the files' metadata; the host's read_metadata by default. */
  readMetadata?: ReadMetadata
  /**
   * The places among the rows of the last pass of the rows the table draws,
   * while their order does not hang on the new names; null otherwise.
   */
  placesInView?: () => readonly number[] | null
}

/** The host's readings, with a file that has none as null. */
const readFromHost: ReadMetadata = async (paths) =>
  (await readMetadata(paths)).map((reading) => ('fields' in reading ? reading.fields : null))

const LABEL_OF = METADATA_FIELD_LABELS

const REMOVED_WORDS: Readonly<Record<RemovedCharacter, string>> = {
  forbidden: '文件名不允许的字符',
  control: '控制字符',
  direction: '文字方向控制字符',
}

/**
 * The tooltip line of a name whose metadata text lost characters: which
 * value, and what kinds of character it lost. Within the quoted value the
 * removed characters that cannot be seen stand as their code points, so the
 * tooltip itself is neither broken nor turned around by them.
 */
export function cleanedText(cleaned: readonly CleanedValue[], system: NameSystem): string {
  return cleaned
    .map(({ field, original }) => {
      const kinds = new Set<RemovedCharacter>()
      let shown = ''
      for (const char of original) {
        const kind = removedCharacter(char, system)
        if (kind !== null) kinds.add(kind)
        shown +=
          kind === null || kind === 'forbidden'
            ? char
            : `[U+${char.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0')}]`
      }
      const words = (Object.keys(REMOVED_WORDS) as RemovedCharacter[])
        .filter((kind) => kinds.has(kind))
        .map((kind) => REMOVED_WORDS[kind])
      return `已去除${LABEL_OF[field]}“${shown}”中${words.join('、')}`
    })
    .join('；')
}

/** The name system whose forbidden characters metadata text loses. */
const nameSystem = (): NameSystem => (hostPathStyle() === 'windows' ? 'windows' : 'posix')

export function usePreview({
  ruleSet,
  filters,
  view,
  readMetadata = readFromHost,
  placesInView = () => null,
}: PreviewOptions) {
  const fileStore = useFileStore()
  const preview = shallowRef<readonly PreviewRow[]>([])
  /** What the table marks beside a new name: conflicts (missing metadata among them), and moves into sub-folders. */
  const rowNotes = shallowRef<RowNotes>(new Map())
  /** What the table says of a new name whose metadata text was cleaned. */
  const cleanedNotes = shallowRef<ReadonlyMap<PreviewRow, string>>(new Map())
  /** Why "修复乱码" left a name as it was, for the table's tooltip. */
  const repairNotes = shallowRef<ReadonlyMap<PreviewRow, string>>(new Map())
  /** The pass in flight, for the page to show: files done of the list, while reading metadata or naming. */
  const pass = reactive({
    running: false,
    done: 0,
    total: 0,
    phase: 'names' as 'names' | 'metadata' | 'dictionary',
  })
  /** The character conversions' results, kept from pass to pass while their settings hold. */
  const conversionCache = new ConversionCache()
  const rowKeeper = new RowKeeper()
  /** Counts the first looks that wrote new names into the rows in view. */
  const namesInView = ref(0)
  /** The last pass that ended, when it was long: its list, filters and rows. */
  let longPass: { files: readonly FileEntry[]; filters: string; rows: readonly Row[] } | null = null
  /** The names of the last pass that ended, of the rows a first look has written since. */
  const namesBeforeLook = new Map<Row, string>()
  const metadata = new MetadataCache()
  let metadataFiles: readonly FileEntry[] | null = null
  /** A list whose every file's metadata is known: its passes need not look, and find it by place. */
  let metadataComplete: readonly FileEntry[] | null = null
  let metadataByPosition: readonly (MediaMetadata | null)[] = []

  let engineReady = false
  let disposed = false
  let passCount = 0
  // The custom script rule needs its sandbox, so the first pass waits for it.
  let latest: Promise<PassOutcome> = prepareRenameEngine()
    .catch((error: unknown) => console.error('脚本引擎加载失败:', error))
    .then(() => {
      engineReady = true
      return disposed ? { kind: 'done', rows: [] } : recomputePreview()
    })

  /** Reads the metadata the rules need; false when a newer pass took over meanwhile. */
  async function readNeededMetadata(
    files: readonly FileEntry[],
    stillWanted: () => boolean,
  ): Promise<boolean> {
    if (files === metadataComplete) return true
    if (files !== metadataFiles) {
      metadata.keepOnly(files)
      metadataFiles = files
    }
    const entries = filteredPositions(files, toRaw(filters.value)).map(
      (position) => files[position] as FileEntry,
    )
    pass.phase = 'metadata'
    pass.total = entries.length
    try {
      const read = await metadata.readMissing(entries, readMetadata, stillWanted, (known) => {
        if (known < entries.length) pass.running = true
        pass.done = known
      })
      if (read && entries.length === files.length) {
        metadataComplete = files
        metadataByPosition = files.map((entry) => metadata.get(entry) ?? null)
      }
      return read
    } finally {
      pass.phase = 'names'
      pass.total = files.length
      pass.done = 0
    }
  }

  /**
   * Loads the dictionaries of the switched-on character conversions, shown as the pass's
   * progress (dictionary words built); false when a newer pass took over meanwhile. Each is
   * loaded once for the page's life, so later passes do not wait.
   */
  async function loadConversions(rules: RuleSet, stillWanted: () => boolean): Promise<boolean> {
    pass.phase = 'dictionary'
    pass.running = true
    pass.done = 0
    try {
      await prepareCharacterConversion(rules.convert, (done, total) => {
        if (!stillWanted()) return
        pass.done = done
        pass.total = total
      })
      return stillWanted()
    } finally {
      pass.phase = 'names'
      pass.done = 0
    }
  }

  /**
   * Writes the new names of the rows in view into them, when the last pass was
   * long and numbered the same files the same way: the same list, the same
   * filters, list order, and no metadata to wait for.
   */
  function lookAhead(files: readonly FileEntry[], filterText: string, rules: RuleSet): boolean {
    const last = longPass
    if (last === null || last.files !== files || last.filters !== filterText) return false
    if (rules.numberByTableOrder || ruleSetUsesMetadata(rules)) return false
    const places = placesInView()
    if (places === null || places.length === 0) return false
    const engine = new RenameEngine(rules, { nameSystem: nameSystem(), conversionCache })
    try {
      for (const k of places) {
        const row = last.rows[k]
        if (row === undefined) continue
        const { newName } = engine.processFile(row.name, k, row.lastModified)
        if (!namesBeforeLook.has(row)) namesBeforeLook.set(row, row.newName)
        row.newName = newName
      }
    } catch {
      // The pass meets the same failure and reports it.
      putBackNames()
      return false
    }
    namesInView.value++
    return true
  }

  function putBackNames(): void {
    if (namesBeforeLook.size === 0) return
    for (const [row, name] of namesBeforeLook) row.newName = name
    namesBeforeLook.clear()
    namesInView.value++
  }

  async function runPass(number: number): Promise<PassOutcome> {
    const files = fileStore.files
    if (files.length === 0) {
      longPass = null
      namesBeforeLook.clear()
      preview.value = []
      rowNotes.value = new Map()
      cleanedNotes.value = new Map()
      repairNotes.value = new Map()
      pass.running = false
      return { kind: 'done', rows: [] }
    }
    pass.total = files.length
    pass.done = 0
    const stillWanted = () => number === passCount && !disposed
    // A pass no longer wanted answers with the newer pass's outcome, or, once the
    // page is gone, with 'left': never with its own, which it would wait on for ever.
    const superseded = (): Promise<PassOutcome> =>
      disposed ? Promise.resolve({ kind: 'left' }) : latest
    try {
      const rules = toRaw(ruleSet)
      const usesMetadata = ruleSetUsesMetadata(rules)
      if (usesMetadata && !(await readNeededMetadata(files, stillWanted))) return await superseded()
      if (!characterConversionReady(rules.convert) && !(await loadConversions(rules, stillWanted)))
        return await superseded()
      pass.total = files.length
      const filterText = JSON.stringify(toRaw(filters.value))
      if (lookAhead(files, filterText, rules)) {
        await afterNextFrame()
        if (!stillWanted()) return await superseded()
      }
      const started = performance.now()
      const engine = new RenameEngine(rules, { nameSystem: nameSystem(), conversionCache })
      const names = await computeNewNames(
        files,
        toRaw(filters.value),
        engine,
        {
          stillWanted,
          onProgress: (done) => {
            pass.running = true
            pass.done = done
          },
        },
        {
          tableOrder:
            rules.numberByTableOrder && view ? { mode: view.mode, sort: { ...view.sort } } : null,
          metadataOf: !usesMetadata
            ? undefined
            : files === metadataComplete
              ? (_, position) => metadataByPosition[position] ?? null
              : (entry) => metadata.get(entry) ?? null,
        },
      )
      // A newer pass took over; its outcome is the one that counts.
      if (names === null) return await superseded()
      const making = rowKeeper.rowsFor(files, names, stillWanted)
      const rows = making instanceof Promise ? await making : making
      if (rows === null) return await superseded()
      namesBeforeLook.clear()
      longPass =
        performance.now() - started > PASS_SLICE_MS ? { files, filters: filterText, rows } : null
      // A long list shows its new names first and its conflicts a moment
      // later: the marks cost as much again as the names. The pass is done,
      // and "执行" goes on, only once they are found.
      if (performance.now() - started > PASS_SLICE_MS / 2) {
        preview.value = rows
        await afterNextFrame()
        if (number !== passCount || disposed) return await superseded()
      }
      // The rows keep their names until the search ends: a newer pass that
      // would write into them first makes this one stop at its next slice.
      const search = finishSliced(
        rowNoteSteps(rows, files, hostPathStyle(), fileStore.ignoresCase),
        PASS_SLICE_MS,
        stillWanted,
      )
      const notes = search instanceof Promise ? await search : search
      if (notes === null) return await superseded()
      rowNotes.value = withMetadataNotes(notes, rows, names.metadataNotes)
      cleanedNotes.value = cleanedNotesOf(rows, names.metadataNotes, nameSystem())
      repairNotes.value = byRow(rows, names.repairNotes)
      preview.value = rows
      return { kind: 'done', rows }
    } catch (error) {
      console.error('预览计算失败:', error)
      if (number === passCount) putBackNames()
      return { kind: 'failed', error }
    } finally {
      if (number === passCount) pass.running = false
    }
  }

  /**
   * Starts a pass over the current list, rules and filters, abandoning the one
   * in flight, and answers its outcome. Before the engine is ready, the first
   * pass (which starts as soon as it is) is the latest.
   */
  function recomputePreview(): Promise<PassOutcome> {
    scheduler.cancel()
    if (!engineReady) return latest
    latest = runPass(++passCount)
    return latest
  }

  const scheduler = createFrameScheduler(() => void recomputePreview())

  /** The outcome of the latest pass, starting the one that waits for the next frame now. */
  function settledPreview(): Promise<PassOutcome> {
    if (scheduler.pending) return recomputePreview()
    return latest
  }

  const stops: WatchStopHandle[] = [
    // A changed file list (or a renamed entry) is shown before the next frame.
    watch(() => fileStore.revision, scheduler.schedule, { flush: 'sync' }),
    // Every edit of a rule or a filter, at any depth, once the page has updated.
    watch(() => ruleSet, scheduler.schedule, { deep: true, flush: 'post' }),
    watch(filters, scheduler.schedule, { deep: true, flush: 'post' }),
    // Numbers that follow the table follow its sort and view mode.
    watch(
      () =>
        ruleSet.numberByTableOrder && view
          ? [view.mode, view.sort.prop, view.sort.order, view.sort.natural]
          : null,
      (now, before) => {
        if (now !== null || before !== null) scheduler.schedule()
      },
      { deep: true, flush: 'post' },
    ),
  ]

  if (getCurrentScope()) {
    onScopeDispose(() => {
      disposed = true
      scheduler.cancel()
      stops.forEach((stop) => stop())
    })
  }

  return {
    preview,
    rowNotes,
    cleanedNotes,
    repairNotes,
    namesInView,
    pass,
    recomputePreview,
    settledPreview,
    /** How many passes have begun; each writes its new names into the rows it keeps. */
    passesStarted: () => passCount,
  }
}
