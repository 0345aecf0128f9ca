// The preview: every listed file that passes the filters, with the name the
// rules give it. A pass runs over the whole list after every change to the
// files, the filters or the rules; there is no cache between passes.

import {
  getCurrentScope,
  onScopeDispose,
  shallowRef,
  toRaw,
  watch,
  type Ref,
  type WatchStopHandle,
} from 'vue'
import { prepareRenameEngine, RenameEngine, type RuleSet } from '@engine/index'
import { useFileStore } from './file-store'
import { passesFilters } from './filters'
import { findRowNotes, type RowNotes } from './conflicts'
import { hostPathStyle } from './path-style'
import type { FileEntry, FilterCondition, PreviewRow } from './types'

interface NameEngine {
  processFileName(name: string, index: number, lastModified: number): string
}

/** One pass: the filtered entries, numbered from 0 in list order, with their new names. */
export function computePreviewRows(
  files: readonly FileEntry[],
  filters: readonly FilterCondition[],
  engine: NameEngine,
): PreviewRow[] {
  const rows: PreviewRow[] = []
  for (const entry of files) {
    if (filters.length > 0 && !passesFilters(entry, filters)) continue
    const newName = engine.processFileName(entry.name, rows.length, entry.lastModified)
    // Frozen, so that the table's reactivity takes each row as it is instead
    // of wrapping every field of thousands of rows in a proxy.
    rows.push(
      Object.freeze({
        name: entry.name,
        path: entry.path,
        size: entry.size,
        lastModified: entry.lastModified,
        newName,
      }),
    )
  }
  return rows
}

export { isChanged } from './types'

/**
 * Runs `callback` once before the next frame is drawn, however often it is
 * asked for in between. Where there are no frames (tests), it runs on the
 * next microtask.
 */
function createFrameScheduler(callback: () => void) {
  let requested = false
  // A long pass (a very long list) is not repeated on every frame while, say,
  // the answers of an undo keep renaming entries: twice its own duration
  // passes before the next one, so the window stays responsive.
  let nextAllowedAt = 0
  const hasFrames = typeof requestAnimationFrame === 'function'
  const request = hasFrames
    ? (run: () => void) => {
        const wait = nextAllowedAt - performance.now()
        if (wait > 0) setTimeout(() => requestAnimationFrame(run), wait)
        else requestAnimationFrame(run)
      }
    : (run: () => void) => queueMicrotask(run)
  return {
    schedule(): void {
      if (requested) return
      requested = true
      request(() => {
        if (!requested) return
        requested = false
        const start = performance.now()
        callback()
        const end = performance.now()
        if (hasFrames) nextAllowedAt = end + 2 * (end - start)
      })
    },
    /** Forgets a pending request (a pass that runs now makes it pointless). */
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
  let engineReady = false
  let disposed = false

  /** Replaces the preview list; false when the engine failed and the old rows stay. */
  function recomputePreview(): boolean {
    scheduler.cancel()
    // Until the engine is ready there is nothing to compute with; the first
    // pass runs as soon as it is.
    if (!engineReady) return false
    const files = fileStore.files
    if (files.length === 0) {
      preview.value = []
      rowNotes.value = new Map()
      return true
    }
    try {
      const engine = new RenameEngine(toRaw(ruleSet))
      const rows = computePreviewRows(files, toRaw(filters.value), engine)
      rowNotes.value = findRowNotes(rows, files, hostPathStyle())
      preview.value = rows
      return true
    } catch (error) {
      console.error('预览计算失败:', error)
      return false
    }
  }

  const scheduler = createFrameScheduler(() => recomputePreview())

  /** Runs a pass that is waiting for the next frame now, so the rows are current. */
  function flushPreview(): void {
    if (scheduler.pending) recomputePreview()
  }

  const stops: WatchStopHandle[] = [
    // A changed file list (or a renamed entry) is shown before the next frame.
    watch(() => fileStore.revision, scheduler.schedule, { flush: 'sync' }),
    // Every edit of a rule or a filter, at any depth, once the page has updated.
    watch(() => ruleSet, scheduler.schedule, { deep: true, flush: 'post' }),
    watch(filters, scheduler.schedule, { deep: true, flush: 'post' }),
  ]

  // The custom script rule needs its sandbox, so the first pass waits for it.
  prepareRenameEngine()
    .catch((error: unknown) => console.error('脚本引擎加载失败:', error))
    .finally(() => {
      engineReady = true
      if (!disposed) recomputePreview()
    })

  if (getCurrentScope()) {
    onScopeDispose(() => {
      disposed = true
      scheduler.cancel()
      stops.forEach((stop) => stop())
    })
  }

  return { preview, rowNotes, recomputePreview, flushPreview }
}
