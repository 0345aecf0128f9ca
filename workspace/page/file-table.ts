// The file table's own state: which rows it shows (the view mode), how many of
// them are loaded (200 at a time as the user nears the end), their order (the
// sorted column) and which files are ticked. The page's renderer only draws
// it, so it can change without touching any of this, and the menu's select
// all reaches it like the table's own buttons do.

import { computed, onScopeDispose, ref, shallowRef, watch, type Ref } from 'vue'
import { isChanged, type PreviewRow } from '../types'
import { fileKey } from '../paths/path-style'
import { compareNaturally } from './name-order'

export const BATCH_SIZE = 200
export const LOAD_DELAY_MS = 100
/** A batch is loaded when no more than this share of the visible height is left below. */
const NEAR_END_SHARE = 0.3

export type SortOrder = 'ascending' | 'descending' | null

export interface SortConfig {
  prop: string
  order: SortOrder
  /** Text in natural order ("自然排序"): numbers by value, Chinese by its reading. */
  natural?: boolean
}

/** How far the table's body is scrolled, as the renderer measures it. */
export interface ScrollMetrics {
  scrollHeight: number
  scrollTop: number
  clientHeight: number
}

type SortValue = string | number

const valueOf = (row: PreviewRow, prop: string): SortValue =>
  (row[prop as keyof PreviewRow] as SortValue | undefined) ?? ''

/**
 * The loaded rows in the order of the sorted column: text by its UTF-16 code
 * units, or in natural order when the sort says so, numbers by value, a
 * missing value as empty text. Rows with equal values keep their preview order.
 */
export function sortRows(rows: readonly PreviewRow[], sort: SortConfig): readonly PreviewRow[] {
  const { prop, order, natural = false } = sort
  if (!prop || !order) return rows
  const direction = order === 'descending' ? -1 : 1
  return rows.slice().sort((a, b) => {
    const left = valueOf(a, prop)
    const right = valueOf(b, prop)
    if (left === right) return 0
    if (natural && typeof left === 'string' && typeof right === 'string') {
      return compareNaturally(left, right) * direction
    }
    return (left > right ? 1 : -1) * direction
  })
}

export interface FileTableOptions {
  /** The preview rows. */
  items: Readonly<Ref<readonly PreviewRow[]>>
  view: { mode: 'preview' | 'affected'; sort: SortConfig }
  /**
   * Whether the sort orders the whole shown set before it is loaded a batch at a
   * time (numbers that follow the table need the table's order of every row);
   * otherwise it orders the loaded rows only.
   */
  sortsAllRows?: () => boolean
}

export function useFileTable({ items, view, sortsAllRows = () => false }: FileTableOptions) {
  const shownRows = computed(() =>
    view.mode === 'affected' ? items.value.filter(isChanged) : items.value,
  )

  // Loading.
  const loadedCount = ref(Math.min(BATCH_SIZE, shownRows.value.length))
  const loading = ref(false)
  /** Counts the times the table started again from its first batch at the top. */
  const rewinds = ref(0)
  let loadTimer: ReturnType<typeof setTimeout> | undefined

  const displayedRows = computed(() =>
    sortsAllRows()
      ? sortRows(shownRows.value, view.sort).slice(0, loadedCount.value)
      : sortRows(shownRows.value.slice(0, loadedCount.value), view.sort),
  )

  // Selection, keyed by the file so that it names files, not row objects.
  const allSelected = ref(false)
  const selectedKeys = shallowRef<ReadonlySet<string>>(new Set())
  const selectedCount = computed(() =>
    allSelected.value ? items.value.length : selectedKeys.value.size,
  )

  const isSelected = (row: PreviewRow): boolean =>
    allSelected.value || selectedKeys.value.has(fileKey(row))

  /** The selected rows: every row that passes the filters after select all. */
  function selectedRows(): readonly PreviewRow[] {
    if (allSelected.value) return items.value
    const keys = selectedKeys.value
    return keys.size === 0 ? [] : items.value.filter((row) => keys.has(fileKey(row)))
  }

  function clearSelection(): void {
    allSelected.value = false
    if (selectedKeys.value.size > 0) selectedKeys.value = new Set()
  }

  /** Ticks every row, also those the view mode hides, and loads them all at once. */
  function selectAll(): void {
    clearSelection()
    clearTimeout(loadTimer)
    loading.value = false
    loadedCount.value = shownRows.value.length
    allSelected.value = true
  }

  function toggleRow(row: PreviewRow, ticked: boolean): void {
    const next = new Set(
      allSelected.value ? items.value.map((entry) => fileKey(entry)) : selectedKeys.value,
    )
    allSelected.value = false
    if (ticked) next.add(fileKey(row))
    else next.delete(fileKey(row))
    selectedKeys.value = next
  }

  /** Starts again from the first batch, with nothing ticked. */
  function reset(): void {
    clearTimeout(loadTimer)
    loading.value = false
    loadedCount.value = Math.min(BATCH_SIZE, shownRows.value.length)
    clearSelection()
  }

  function isNearEnd({ scrollHeight, scrollTop, clientHeight }: ScrollMetrics): boolean {
    return scrollHeight - (scrollTop + clientHeight) <= NEAR_END_SHARE * clientHeight
  }

  /**
   * Called by the renderer on every scroll and after every batch it drew: asks
   * for the next batch when the rows left below fill at most 30 % of the view.
   */
  function scrolled(metrics: ScrollMetrics): void {
    if (!loading.value && isNearEnd(metrics)) loadMoreRows()
  }

  function loadMoreRows(): void {
    if (loading.value || loadedCount.value >= shownRows.value.length) return
    loading.value = true
    loadTimer = setTimeout(() => {
      loadedCount.value = Math.min(loadedCount.value + BATCH_SIZE, shownRows.value.length)
      loading.value = false
      // A further batch replaces the table's rows, which ends a selection of single rows.
      if (!allSelected.value) clearSelection()
    }, LOAD_DELAY_MS)
  }

  watch(items, reset)
  watch(
    () => view.mode,
    () => {
      rewinds.value++
      reset()
    },
  )
  watch(() => [view.sort.prop, view.sort.order], clearSelection)
  onScopeDispose(() => clearTimeout(loadTimer))

  return {
    shownRows,
    displayedRows,
    loadedCount,
    loading,
    rewinds,
    allSelected,
    selectedCount,
    isSelected,
    selectedRows,
    selectAll,
    clearSelection,
    toggleRow,
    scrolled,
    loadMoreRows,
  }
}

export type FileTable = ReturnType<typeof useFileTable>
