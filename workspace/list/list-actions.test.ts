import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { confirmWarning, toast } from '../page/toast'
import { useFileStore } from './file-store'
import { useHistoryStore } from '../rename/history-store'
import { useListActions } from './list-actions'
import type { PreviewRow } from '../types'
import type { PassOutcome } from '../preview/preview'

vi.mock('../page/toast', () => ({
  toast: { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() },
  confirmWarning: vi.fn(),
}))

const entry = (name: string, path = '/p') => ({ name, path, size: 0, lastModified: 1 })
/** A preview pass that ends well (or fails). */
const pass = (succeeds = true) =>
  vi.fn(async (): Promise<PassOutcome> =>
    succeeds ? { kind: 'done', rows: [] } : { kind: 'failed', error: new Error('x') },
  )
const row = (name: string, path = '/p'): PreviewRow => ({ ...entry(name, path), newName: name })

/** A table with these rows ticked. */
function tableWith(ticked: PreviewRow[] = []) {
  let selected = ticked
  return {
    selectAll: vi.fn(),
    clearSelection: vi.fn(() => (selected = [])),
    selectedRows: () => selected,
  }
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.clearAllMocks()
})

describe('removeSelected', () => {
  it('drops the selected files by name and folder and counts them', async () => {
    const store = useFileStore()
    store.addFiles([entry('a'), entry('b'), entry('a', '/q'), entry('c')])
    const recompute = pass()
    const table = tableWith([row('a'), row('c')])
    const actions = useListActions({ recomputePreview: recompute, table })
    await actions.removeSelected()
    expect(store.files.map((f) => `${f.path}/${f.name}`)).toEqual(['/p/b', '/q/a'])
    expect(table.selectedRows()).toEqual([])
    expect(recompute).toHaveBeenCalledOnce()
    expect(toast.success).toHaveBeenCalledWith('已排除2 个文件')
  })

  it('keeps the removal but says nothing when the preview fails', async () => {
    const store = useFileStore()
    store.addFiles([entry('a'), entry('b')])
    const actions = useListActions({ recomputePreview: pass(false), table: tableWith([row('a')]) })
    await actions.removeSelected()
    expect(store.files.map((f) => f.name)).toEqual(['b'])
    expect(toast.success).not.toHaveBeenCalled()
  })

  it('does nothing without a selection', async () => {
    const recompute = pass()
    await useListActions({ recomputePreview: recompute, table: tableWith() }).removeSelected()
    expect(recompute).not.toHaveBeenCalled()
  })
})

describe('refreshPreview', () => {
  it.each([
    [true, 1],
    [false, 0],
  ])('with a pass that succeeds: %s, says "刷新成功" %d times', async (succeeds, toasts) => {
    await useListActions({ recomputePreview: pass(succeeds), table: tableWith() }).refreshPreview()
    expect(vi.mocked(toast.success).mock.calls.filter(([m]) => m === '刷新成功')).toHaveLength(
      toasts,
    )
  })
})

describe('clearAll', () => {
  function filled() {
    const store = useFileStore()
    const history = useHistoryStore()
    store.addFiles([entry('a')])
    history.addNewOperation([{ oldName: 'x', newName: 'a', path: '/p' }])
    return { store, history }
  }

  it('empties the list and both stacks once confirmed', async () => {
    const { store, history } = filled()
    vi.mocked(confirmWarning).mockResolvedValue(true)
    await useListActions({ recomputePreview: pass(), table: tableWith() }).clearAll()
    expect(confirmWarning).toHaveBeenCalledWith('确定要清空所有文件吗？', '警告')
    expect(store.files).toEqual([])
    expect(history.canUndo || history.canRedo).toBe(false)
    expect(toast.success).toHaveBeenCalledWith('已清空所有文件')
  })

  it('leaves everything as it was when cancelled', async () => {
    const { store, history } = filled()
    vi.mocked(confirmWarning).mockResolvedValue(false)
    await useListActions({ recomputePreview: pass(), table: tableWith() }).clearAll()
    expect(store.files).toHaveLength(1)
    expect(history.canUndo).toBe(true)
    expect(toast.success).not.toHaveBeenCalled()
  })
})
