// The state and actions of one visit of the batch-rename page. Everything
// here is created when the page is entered and dropped when it is left; only
// the file list and the history live on in their stores.

import { computed, inject, onScopeDispose, provide, reactive, type InjectionKey } from 'vue'
import { createDefaultRuleSet } from '@engine/index'
import { useFileStore } from '../list/file-store'
import { useHistoryStore } from '../rename/history-store'
import { useFilters } from '../preview/filters'
import { usePreview } from '../preview/preview'
import { useListActions } from '../list/list-actions'
import { useFileTable, type SortConfig } from './file-table'
import { useExecution } from '../rename/execution'
import { useAppCommands } from './app-commands'
import { useRunGuard } from './run-guard'
import { useRuleFiles } from '../rules/rule-files'

export type ViewMode = 'preview' | 'affected'
export type { SortConfig, SortOrder } from './file-table'

export function createBatchPage() {
  const commands = useAppCommands()
  const fileStore = useFileStore()
  const historyStore = useHistoryStore()
  const runGuard = useRunGuard()
  const ruleSet = reactive(createDefaultRuleSet())
  const filters = useFilters()
  const view = reactive({
    mode: 'preview' as ViewMode,
    showPath: false,
    sort: { prop: '', order: null, natural: true } as SortConfig,
  })
  const {
    preview,
    rowNotes,
    cleanedNotes,
    repairNotes,
    namesInView,
    pass,
    recomputePreview,
    settledPreview,
    passesStarted,
  } = usePreview({
    ruleSet,
    filters: filters.filters,
    view,
    // The table is made below; passes start once the page stands.
    placesInView: () => table.placesInView(),
  })
  const { imports, dropZone } = commands
  const table = useFileTable({ items: preview, view, namesInView })
  const listActions = useListActions({ recomputePreview, table })
  const execution = useExecution({ preview, rowNotes, settledPreview, passesStarted })
  const ruleFiles = useRuleFiles({
    ruleSet,
    filters: filters.filters,
    refused: () => runGuard.busy,
  })

  const fileCount = computed(() => fileStore.files.length)
  /** The files whose new names clash, and apart from them the files that lack metadata. */
  const markCounts = computed(() => {
    let conflicts = 0
    let missing = 0
    for (const note of rowNotes.value.values()) {
      if (note.kind === 'conflict') conflicts++
      else if (note.kind === 'missing') missing++
    }
    return { conflicts, missing }
  })
  const conflictCount = computed(() => markCounts.value.conflicts)
  const missingMetadataCount = computed(() => markCounts.value.missing)
  /** A batch, an import or a list action is in flight, from this visit of the page or an earlier one. */
  const busy = computed(() => runGuard.busy)
  const running = computed(() => runGuard.running)
  const canExecute = computed(() => preview.value.length > 0 && !dropZone.importing && !busy.value)

  const page = {
    fileStore,
    historyStore,
    ruleSet,
    filters,
    preview,
    rowNotes,
    cleanedNotes,
    repairNotes,
    conflictCount,
    missingMetadataCount,
    pass,
    recomputePreview,
    imports,
    listActions,
    execution,
    ruleFiles,
    view,
    table,
    dropZone,
    fileCount,
    busy,
    running,
    canExecute,
  }
  // The menu and the window's drops act on the page while it is shown.
  onScopeDispose(commands.attachPage(page))
  return page
}

export type BatchPage = ReturnType<typeof createBatchPage>

const batchPageKey: InjectionKey<BatchPage> = Symbol('batch-page')

export function provideBatchPage(page: BatchPage): void {
  provide(batchPageKey, page)
}

/** The page's state where a component may also be shown without the page (a test of one editor). */
export function useBatchPageIfShown(): BatchPage | undefined {
  return inject(batchPageKey, undefined)
}

/** The page's state, for the components of the page. */
export function useBatchPage(): BatchPage {
  const page = inject(batchPageKey)
  if (!page) throw new Error('useBatchPage() is used outside the batch-rename page')
  return page
}
