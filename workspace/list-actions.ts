// Actions on the listed files as the table shows them: removing the selected
// rows, recomputing on request and emptying the list together with the history.

import { shallowRef } from 'vue'
import { useFileStore } from './file-store'
import { useHistoryStore } from './history-store'
import { confirmWarning, toast } from './toast'
import { entryKey, type PreviewRow } from './types'
import type { PassOutcome } from './preview'

export interface ListActionOptions {
  recomputePreview: () => Promise<PassOutcome>
}

export function useListActions({ recomputePreview }: ListActionOptions) {
  const fileStore = useFileStore()
  const historyStore = useHistoryStore()
  /** The rows the table last reported as selected. */
  const selectedRows = shallowRef<readonly PreviewRow[]>([])

  function setSelectedRows(rows: readonly PreviewRow[]): void {
    selectedRows.value = rows
  }

  async function removeSelected(): Promise<void> {
    const selected = selectedRows.value
    if (selected.length === 0) return
    const keys = new Set(selected.map(entryKey))
    fileStore.removeFiles((entry) => keys.has(entryKey(entry)))
    selectedRows.value = []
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

  return { selectedRows, setSelectedRows, removeSelected, refreshPreview, clearAll }
}
