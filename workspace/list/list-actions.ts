// Actions on the listed files as the table shows them: removing the selected
// rows, recomputing on request and emptying the list together with the history.

import { useFileStore } from './file-store'
import { useHistoryStore } from '../rename/history-store'
import { confirmWarning, toast } from '../page/toast'
import { entryKey, type PreviewRow } from '../types'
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

  /** Ticks every row that passes the filters, as the table's "全选" does. */
  const selectAll = () => table.selectAll()
  const deselectAll = () => table.clearSelection()

  async function removeSelected(): Promise<void> {
    const selected = table.selectedRows()
    if (selected.length === 0) return
    const keys = new Set(selected.map(entryKey))
    fileStore.removeFiles((entry) => keys.has(entryKey(entry)))
    table.clearSelection()
    if ((await recomputePreview()).kind === 'done') toast.success(`已排除${selected.length} 个文件`)
  }

  async function refreshPreview(): Promise<void> {
    if ((await recomputePreview()).kind === 'done') toast.success('刷新成功')
  }

  async function clearAll(): Promise<void> {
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
