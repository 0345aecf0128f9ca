// The state and actions of one visit of the batch-rename page. Everything
// here is created when the page is entered and dropped when it is left; only
// the file list and the history live on in their stores.

import { computed, inject, provide, reactive, type InjectionKey } from 'vue'
import { createDefaultRuleSet } from '@engine/index'
import { useFileStore } from './file-store'
import { useHistoryStore } from './history-store'
import { useFilters } from './filters'
import { useImports } from './import'
import { usePreview } from './preview'
import { useListActions } from './list-actions'
import { useExecution } from './execution'

export type ViewMode = 'preview' | 'affected'
export type SortOrder = 'ascending' | 'descending' | null

export interface SortConfig {
  prop: string
  order: SortOrder
}

export function createBatchPage() {
  const fileStore = useFileStore()
  const historyStore = useHistoryStore()
  const ruleSet = reactive(createDefaultRuleSet())
  const filters = useFilters()
  const { preview, rowNotes, pass, recomputePreview, settledPreview } = usePreview({
    ruleSet,
    filters: filters.filters,
  })
  const imports = useImports()
  const listActions = useListActions({ recomputePreview })
  const execution = useExecution({ preview, rowNotes, settledPreview })

  const view = reactive({
    mode: 'preview' as ViewMode,
    showPath: false,
    sort: { prop: '', order: null } as SortConfig,
  })

  const dropZone = reactive({
    /** Files are being dragged over the zone or the window. */
    highlighted: false,
    /** Dropped files are being taken in; "刷新" and "执行" wait meanwhile. */
    importing: false,
  })

  const fileCount = computed(() => fileStore.files.length)
  const conflictCount = computed(() => {
    let count = 0
    for (const note of rowNotes.value.values()) if (note.kind === 'conflict') count++
    return count
  })
  const canExecute = computed(() => preview.value.length > 0 && !dropZone.importing)

  return {
    fileStore,
    historyStore,
    ruleSet,
    filters,
    preview,
    rowNotes,
    conflictCount,
    pass,
    recomputePreview,
    imports,
    listActions,
    execution,
    view,
    dropZone,
    fileCount,
    canExecute,
  }
}

export type BatchPage = ReturnType<typeof createBatchPage>

const batchPageKey: InjectionKey<BatchPage> = Symbol('batch-page')

export function provideBatchPage(page: BatchPage): void {
  provide(batchPageKey, page)
}

/** The page's state, for the components of the page. */
export function useBatchPage(): BatchPage {
  const page = inject(batchPageKey)
  if (!page) throw new Error('useBatchPage() is used outside the batch-rename page')
  return page
}
