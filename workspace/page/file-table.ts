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
 * Rows in the order of the sorted column: text by its UTF-16 code units, or
 * in natural order when the sort says so, numbers by value, a missing value as
 * empty text. Rows with equal values keep
 * their preview order, in either direction. Each row's value is taken once,
 * so sorting 100,000 rows costs one lookup per row and compares plain values.
 */
export function sortRows<Row extends PreviewRow>(
  rows: readonly Row[],
  sort: SortConfig,
): readonly Row[] {
  const places = sortedPlaces(rows, sort)
  return places ? places.map((k) => rows[k] as Row) : rows
}

/** The places of the rows in sortRows's order; null when the sort keeps them as they are. */
function sortedPlaces(rows: readonly PreviewRow[], sort: SortConfig): number[] | null {
  const { prop, order, natural = false } = sort
  if (!prop || !order) return null
  const direction = order === 'descending' ? -1 : 1
  const values = rows.map((row) => valueOf(row, prop))
  const places = values.map((_, k) => k)
  places.sort((a, b) => {
    const left = values[a] as SortValue
    const right = values[b] as SortValue
    if (left === right) return a - b
    if (natural && typeof left === 'string' && typeof right === 'string') {
      const order = compareNaturally(left, right)
      return order === 0 ? a - b : order * direction
    }
    return (left > right ? 1 : -1) * direction
  })
  return places
}

/** Whether two lists hold the same row records in the same order. */
function sameRows(a: readonly PreviewRow[], b: readonly PreviewRow[]): boolean {
  if (a.length !== b.length) return false
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false
  return true
}

export interface FileTableOptions {
  /** The preview rows. */
  items: Readonly<Ref<readonly PreviewRow[]>>
  view: { mode: 'preview' | 'affected'; sort: SortConfig }
  /** Counts the times the preview wrote new names into the rows in view ahead of its pass. */
  namesInView?: Readonly<Ref<number>>
}

/** The most rows in view whose names the preview writes ahead of its pass. */
export const MOST_ROWS_IN_VIEW = 5000

export function useFileTable({ items, view, namesInView = ref(0) }: FileTableOptions) {
  const shownRows = computed(() =>
    view.mode === 'affected' ? items.value.filter(isChanged) : items.value,
  )
  /**
   * The whole shown set in the table's order. The sort runs over every row,
   * not only the loaded ones: a batch loaded later must never hold a row that
   * belongs above the rows already shown.
   *
   * A pass keeps each file's row and rewrites only its new name, so under any
   * other column the order of the same rows holds: it is kept rather than
   * sorted again on every keystroke (a new array all the same, which redraws
   * the new names).
   */
  let lastSort: {
    shown: readonly PreviewRow[]
    sort: SortConfig
    sorted: readonly PreviewRow[]
    /** The places of the sorted rows among the shown ones; null in the shown order. */
    places: readonly number[] | null
  } = { shown: [], sort: { prop: '', order: null }, sorted: [], places: null }
  const sortedRows = computed(() => {
    const shown = shownRows.value
    const sort = { prop: view.sort.prop, order: view.sort.order, natural: view.sort.natural }
    const last = lastSort
    if (
      sort.prop !== 'newName' &&
      sort.prop === last.sort.prop &&
      sort.order === last.sort.order &&
      sort.natural === last.sort.natural &&
      sameRows(shown, last.shown)
    ) {
      lastSort = { ...last, shown }
      return last.sorted.slice()
    }
    const places = sortedPlaces(shown, sort)
    const sorted = places ? places.map((k) => shown[k] as PreviewRow) : shown
    lastSort = { shown, sort, sorted, places }
    return sorted
  })

  // Loading.
  const loadedCount = ref(Math.min(BATCH_SIZE, shownRows.value.length))
  const loading = ref(false)
  /** Counts the times the table started again from its first batch at the top. */
  const rewinds = ref(0)
  let loadTimer: ReturnType<typeof setTimeout> | undefined

  const displayedRows = computed(() => {
    // New names written into the rows in view draw them again.
    void namesInView.value
    return sortedRows.value.slice(0, loadedCount.value)
  })

  /**
   * The places among the preview's rows of the rows the table draws, while
   * they and their order do not hang on the new names (every row shown, sorted
   * by another column than the new name); null otherwise, or when more than
   * MOST_ROWS_IN_VIEW are drawn.
   */
  function placesInView(): readonly number[] | null {
    if (view.mode !== 'preview' || (view.sort.order && view.sort.prop === 'newName')) return null
    const count = Math.min(loadedCount.value, items.value.length)
    if (count > MOST_ROWS_IN_VIEW) return null
    void sortedRows.value
    const { shown, places } = lastSort
    if (shown !== items.value) return null
    return places ? places.slice(0, count) : Array.from({ length: count }, (_, k) => k)
  }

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
    placesInView,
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
