import { ref, shallowRef, toRaw, type Ref } from 'vue'
import type { PreviewRow } from '@workspace/types'

/**
 * The ticked rows of the table. "全选" marks every row of the list at once,
 * also the rows that are not loaded yet, which come in ticked as the user
 * scrolls to them.
 */
export function useRowSelection(
  items: Ref<readonly PreviewRow[]>,
  report: (rows: PreviewRow[]) => void,
) {
  const selected = shallowRef(new Set<PreviewRow>())
  const allSelected = ref(false)

  const isSelected = (row: PreviewRow) => allSelected.value || selected.value.has(toRaw(row))

  function emitSelection(): void {
    report(allSelected.value ? items.value.slice() : [...selected.value])
  }

  function selectAll(): void {
    allSelected.value = true
    selected.value = new Set()
    emitSelection()
  }

  function clearSelection(): void {
    allSelected.value = false
    selected.value = new Set()
    emitSelection()
  }

  function toggleRow(row: PreviewRow, ticked: boolean): void {
    const next = new Set(allSelected.value ? items.value : selected.value)
    allSelected.value = false
    if (ticked) next.add(toRaw(row))
    else next.delete(toRaw(row))
    selected.value = next
    emitSelection()
  }

  return { allSelected, isSelected, selectAll, clearSelection, toggleRow }
}
