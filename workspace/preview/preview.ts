// The preview: every listed file that passes the filters, with the name the
// rules give it. A pass runs over the whole list after every change to the
// files, the filters or the rules; there is no cache between passes.
//
// A pass is a numbered job. It runs in slices of about 50 ms and yields to the
// page between them, so a slow script never freezes the window; a newer pass
// abandons the one in flight, and whoever needs current rows (execution, the
// "刷新" button) awaits the latest pass and gets its outcome.

import {
  getCurrentScope,
  onScopeDispose,
  reactive,
  shallowRef,
  toRaw,
  watch,
  type Ref,
  type WatchStopHandle,
} from 'vue'
import { prepareRenameEngine, RenameEngine, type RuleSet } from '@engine/index'
import { useFileStore } from '../list/file-store'
import { passesFilters } from './filters'
import { findRowNotes, type RowNotes } from './conflicts'
import { hostPathStyle } from '../paths/path-style'
import type { FileEntry, FilterCondition, PreviewRow } from '../types'

export { isChanged } from '../types'

interface NameEngine {
  processFileName(name: string, index: number, lastModified: number): string
}

/** How long a pass works before it lets the page draw and handle input. */
export const PASS_SLICE_MS = 50

/** How a pass ended. */
export type PassOutcome =
  | { readonly kind: 'done'; readonly rows: readonly PreviewRow[] }
  /** The engine failed on a row; the previous rows stay shown. */
  | { readonly kind: 'failed'; readonly error: unknown }

/** Yields to the page: input, drawing and timers run before the pass goes on. */
const yieldToPage = (): Promise<void> => new Promise((resume) => setTimeout(resume, 0))

/** Resumes once the page has drawn what it holds now (at once where nothing is drawn). */
const afterNextFrame = (): Promise<void> =>
  typeof requestAnimationFrame === 'function'
    ? new Promise((resume) => requestAnimationFrame(() => setTimeout(resume, 0)))
    : yieldToPage()

export interface PassControl {
  /** False once a newer pass has taken over. */
  stillWanted?: () => boolean
  /** Told how many files are done whenever the pass yields. */
  onProgress?: (done: number) => void
}

/** What a pass computes: where the files that pass the filters stand in the list, and their new names. */
export interface PassNames {
  positions: number[]
  newNames: string[]
}

/**
 * One pass: the filtered entries, numbered from 0 in list order, with their
 * new names. Gives up (returns null) at a slice boundary once `stillWanted`
 * says a newer pass has taken over.
 */
export async function computeNewNames(
  files: readonly FileEntry[],
  filters: readonly FilterCondition[],
  engine: NameEngine,
  { stillWanted = () => true, onProgress = () => {} }: PassControl = {},
): Promise<PassNames | null> {
  const positions: number[] = []
  const newNames: string[] = []
  let sliceStart = performance.now()
  // The clock is read about every millisecond: after every file while the
  // rules are slow (a script), after up to 256 files while they are fast.
  let lastCheck = sliceStart
  let stride = 1
  let countdown = 1
  for (let i = 0; i < files.length; i++) {
    if (--countdown === 0) {
      const now = performance.now()
      stride = now - lastCheck < 0.5 ? Math.min(stride * 2, 256) : Math.max(stride >> 1, 1)
      countdown = stride
      lastCheck = now
      if (now - sliceStart > PASS_SLICE_MS) {
        onProgress(i)
        await yieldToPage()
        if (!stillWanted()) return null
        sliceStart = lastCheck = performance.now()
      }
    }
    const entry = files[i] as FileEntry
    if (filters.length > 0 && !passesFilters(entry, filters)) continue
    newNames.push(engine.processFileName(entry.name, positions.length, entry.lastModified))
    positions.push(i)
  }
  return { positions, newNames }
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

  rowsFor(files: readonly FileEntry[], { positions, newNames }: PassNames): PreviewRow[] {
    if (files !== this.files) {
      this.files = files
      this.rowAt = []
    }
    const rows = new Array<PreviewRow>(positions.length)
    for (let k = 0; k < positions.length; k++) {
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

export interface PreviewOptions {
  ruleSet: RuleSet
  filters: Ref<FilterCondition[]>
}

export function usePreview({ ruleSet, filters }: PreviewOptions) {
  const fileStore = useFileStore()
  const preview = shallowRef<readonly PreviewRow[]>([])
  /** What the table marks beside a new name: conflicts, and moves into sub-folders. */
  const rowNotes = shallowRef<RowNotes>(new Map())
  /** The pass in flight, for the page to show: files done of the list. */
  const pass = reactive({ running: false, done: 0, total: 0 })
  const rowKeeper = new RowKeeper()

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

  async function runPass(number: number): Promise<PassOutcome> {
    const files = fileStore.files
    if (files.length === 0) {
      preview.value = []
      rowNotes.value = new Map()
      pass.running = false
      return { kind: 'done', rows: [] }
    }
    pass.total = files.length
    pass.done = 0
    const started = performance.now()
    try {
      const engine = new RenameEngine(toRaw(ruleSet))
      const names = await computeNewNames(files, toRaw(filters.value), engine, {
        stillWanted: () => number === passCount && !disposed,
        onProgress: (done) => {
          pass.running = true
          pass.done = done
        },
      })
      // A newer pass took over; its outcome is the one that counts.
      if (names === null) return await latest
      const rows = rowKeeper.rowsFor(files, names)
      // A long list shows its new names first and its conflicts a moment
      // later: the marks cost as much again as the names. The pass is done,
      // and "执行" goes on, only once they are found.
      if (performance.now() - started > PASS_SLICE_MS / 2) {
        preview.value = rows
        await afterNextFrame()
        if (number !== passCount || disposed) return await latest
      }
      rowNotes.value = findRowNotes(rows, files, hostPathStyle(), fileStore.ignoresCase)
      preview.value = rows
      return { kind: 'done', rows }
    } catch (error) {
      console.error('预览计算失败:', error)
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
  ]

  if (getCurrentScope()) {
    onScopeDispose(() => {
      disposed = true
      scheduler.cancel()
      stops.forEach((stop) => stop())
    })
  }

  return { preview, rowNotes, pass, recomputePreview, settledPreview }
}
