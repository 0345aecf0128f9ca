// Actions on the listed files as the table shows them: removing the selected
// rows, recomputing on request and emptying the list together with the history.
// None of them starts while a batch or an import is in flight.

import { useFileStore } from './file-store'
import { useHistoryStore } from '../rename/history-store'
import { confirmWarning, toast } from '../page/toast'
import { useRunGuard } from '../page/run-guard'
import { type PreviewRow } from '../types'
import { fileKey } from '../paths/path-style'
import type { PassOutcome } from '../preview/preview'

/** What the list actions need of the file table: its ticked files. */
export interface TableSelection {
  selectAll(): void
  clearSelection(): void
  selectedRows(): readonly PreviewRow[]
}

export interface ListActionOptions {
  recomputePreview: () => Promise<PassOutcome>
  table: TableSelection
}

export function useListActions({ recomputePreview, table }: ListActionOptions) {
  const fileStore = useFileStore()
  const historyStore = useHistoryStore()
  const guard = useRunGuard()

  /** Ticks every row that passes the filters, as the table's "全选" does. */
  const selectAll = () => table.selectAll()
  const deselectAll = () => table.clearSelection()

  const removeSelected = () => guard.exclusively('remove', remove).then(() => undefined)
  const refreshPreview = () => guard.exclusively('refresh', refresh).then(() => undefined)
  const clearAll = () => guard.exclusively('clear', clear).then(() => undefined)

  async function remove(): Promise<void> {
    const selected = table.selectedRows()
    if (selected.length === 0) return
    const keys = new Set(selected.map((entry) => fileKey(entry)))
    fileStore.removeFiles((entry) => keys.has(fileKey(entry)))
    table.clearSelection()
    if ((await recomputePreview()).kind === 'done') toast.success(`已排除${selected.length} 个文件`)
  }

  async function refresh(): Promise<void> {
    if ((await recomputePreview()).kind === 'done') toast.success('刷新成功')
  }

  async function clear(): Promise<void> {
    if (!(await confirmWarning('确定要清空所有文件吗？', '警告'))) return
    fileStore.clearFiles()
    historyStore.clear()
    toast.success('已清空所有文件')
  }

  return {
    selectAll,
    deselectAll,
    removeSelected,
    refreshPreview,
    clearAll,
  }
}
