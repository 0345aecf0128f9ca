import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { shallowRef } from 'vue'
import { renameFile } from '@workspace/host'
import { toast } from '@workspace/toast'
import { useFileStore } from './file-store'
import { useHistoryStore } from './history-store'
import { formatTimeLeft, reduceSlashRuns, useExecution } from './execution'
import type { PreviewRow } from './types'

vi.mock('@workspace/host', () => ({ renameFile: vi.fn() }))
vi.mock('@workspace/toast', () => ({
  toast: { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() },
  confirmWarning: vi.fn(),
}))

const row = (name: string, newName: string, path = 'C:/a'): PreviewRow => ({
  name,
  newName,
  path,
  size: 1,
  lastModified: 1,
})

/** Lists files in the store and gives the page's preview of them. */
function setup(rows: PreviewRow[]) {
  const fileStore = useFileStore()
  fileStore.addFiles(
    rows.map(({ name, path, size, lastModified }) => ({ name, path, size, lastModified })),
  )
  const preview = shallowRef<readonly PreviewRow[]>(rows)
  return { fileStore, history: useHistoryStore(), preview, ...useExecution({ preview }) }
}

/** Host answers that the test releases by hand, in any order. */
function deferredRenames() {
  const pending: { args: unknown[]; resolve: () => void; reject: (e: string) => void }[] = []
  vi.mocked(renameFile).mockImplementation(
    (...args) =>
      new Promise<null>((resolve, reject) =>
        pending.push({ args, resolve: () => resolve(null), reject }),
      ),
  )
  return pending
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.useFakeTimers({ now: 0 })
  vi.clearAllMocks()
  vi.mocked(renameFile).mockResolvedValue(null)
})
afterEach(() => vi.useRealTimers())

describe('formatTimeLeft', () => {
  it.each([
    [0.5, '不到1秒'],
    [18, '18秒'],
    [17.2, '18秒'],
    [119.5, '1分60秒'],
    [61, '1分1秒'],
    [3725, '1小时2分钟'],
  ])('%d seconds read %s', (left, text) => expect(formatTimeLeft(left)).toBe(text))
})

describe('reduceSlashRuns', () => {
  it.each([
    ['C:/a/b.txt', 'C:/a/b.txt'],
    ['C:/a//b///c.txt', 'C:/a/b/c.txt'],
    ['//server/share//x.txt', '//server/share/x.txt'],
    ['///server/x', '//server/x'],
    ['D:\\Photos/a.jpg', 'D:\\Photos/a.jpg'],
  ])('%s is sent as %s', (path, sent) => expect(reduceSlashRuns(path)).toBe(sent))
})

describe('executeBatch', () => {
  it('sends every changed row at once and records one operation on full success', async () => {
    const pending = deferredRenames()
    const { executeBatch, progress, history, fileStore } = setup([
      row('a.txt', '1.txt'),
      row('same.txt', 'same.txt'),
      row('b.txt', '2.txt', 'C:/x//y'),
      row('c.txt', '3.txt'),
    ])
    const run = executeBatch()
    expect(progress.processing).toBe(true)
    expect(pending.map((p) => p.args)).toEqual([
      ['C:/a/a.txt', '1.txt'],
      ['C:/x/y/b.txt', '2.txt'],
      ['C:/a/c.txt', '3.txt'],
    ])
    pending[2]!.resolve()
    pending[0]!.resolve()
    pending[1]!.resolve()
    await run

    expect(history.undoStack).toEqual([
      [
        { oldName: 'a.txt', newName: '1.txt', path: 'C:/a' },
        { oldName: 'b.txt', newName: '2.txt', path: 'C:/x//y' },
        { oldName: 'c.txt', newName: '3.txt', path: 'C:/a' },
      ],
    ])
    expect(fileStore.files.map((f) => f.name)).toEqual(['1.txt', 'same.txt', '2.txt', '3.txt'])
    expect(progress).toMatchObject({ percent: 100, status: 'success', processed: 3, total: 3 })
    expect(toast.success).toHaveBeenCalledWith('重命名完成')

    await vi.advanceTimersByTimeAsync(1499)
    expect(progress.processing).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    expect(progress.processing).toBe(false)
  })

  it('names the failed files, records the three that worked and stops at 60 %', async () => {
    vi.mocked(renameFile).mockImplementation(async (oldPath) => {
      if (oldPath.endsWith('/b') || oldPath.endsWith('/d')) throw '文件已存在'
      return null
    })
    const { executeBatch, progress, history, fileStore } = setup([
      row('a', 'A'),
      row('b', 'B', 'C:/x//y'),
      row('c', 'C'),
      row('d', 'D'),
      row('e', 'E'),
    ])
    await executeBatch()
    expect(toast.warning).toHaveBeenCalledWith('以下文件重命名失败：\nC:/x//y/b\nC:/a/d')
    expect(toast.success).not.toHaveBeenCalled()
    expect(history.undoStack[0]!.map((r) => r.oldName)).toEqual(['a', 'c', 'e'])
    expect(fileStore.files.map((f) => f.name)).toEqual(['A', 'b', 'C', 'd', 'E'])
    expect(progress).toMatchObject({ percent: 60, status: 'exception', processed: 3, total: 5 })
  })

  it('records nothing when every rename fails', async () => {
    vi.mocked(renameFile).mockRejectedValue('no')
    const { executeBatch, history, progress } = setup([row('a', 'A')])
    await executeBatch()
    expect(history.undoStack).toEqual([])
    expect(progress.status).toBe('exception')
  })

  it('warns and hides the panel at once when nothing would change', async () => {
    const { executeBatch, progress, history } = setup([row('a', 'a')])
    await executeBatch()
    expect(toast.warning).toHaveBeenCalledWith('没有可重命名的文件')
    expect(progress.processing).toBe(false)
    expect(renameFile).not.toHaveBeenCalled()
    expect(history.undoStack).toEqual([])
  })

  it('starts nothing while a run waits for answers', async () => {
    const pending = deferredRenames()
    const { executeBatch, undoBatch } = setup([row('a', 'A')])
    const first = executeBatch()
    await executeBatch()
    await undoBatch()
    expect(pending).toHaveLength(1)
    pending[0]!.resolve()
    await first
    void undoBatch()
    expect(pending).toHaveLength(2)
  })

  it('keeps the panel of a new run that starts while the last one is fading out', async () => {
    const { executeBatch, progress, preview } = setup([row('a', 'A')])
    await executeBatch()
    await vi.advanceTimersByTimeAsync(1000)
    preview.value = [row('A', 'B')]
    const pending = deferredRenames()
    const second = executeBatch()
    await vi.advanceTimersByTimeAsync(600)
    expect(progress.processing).toBe(true)
    pending[0]!.resolve()
    await second
  })
})

describe('the ticker', () => {
  it('shows speed and time left every second while answers come in', async () => {
    const pending = deferredRenames()
    const rows = Array.from({ length: 100 }, (_, i) => row(`f${i}`, `g${i}`))
    const { executeBatch, progress } = setup(rows)
    const run = executeBatch()
    expect(progress.speedText).toBe('0.00')
    expect(progress.timeLeftText).toBe('计算中...')
    await vi.advanceTimersByTimeAsync(1000)
    expect(progress.timeLeftText).toBe('计算中...')
    pending.slice(0, 10).forEach((p) => p.resolve())
    await vi.advanceTimersByTimeAsync(1000)
    expect(progress.speedText).toBe('5.00')
    expect(progress.timeLeftText).toBe('18秒')
    pending.slice(10).forEach((p) => p.resolve())
    await run
    await vi.advanceTimersByTimeAsync(5000)
    // The ticker stopped with the run: its texts stay for the next run.
    expect(progress.speedText).toBe('5.00')
  })
})

describe('undoBatch and redoBatch', () => {
  async function executed() {
    const page = setup([row('a', 'A'), row('b', 'B')])
    await page.executeBatch()
    vi.clearAllMocks()
    return page
  }

  it('renames back, moves the operation to the redo stack, and redo brings it back', async () => {
    const { undoBatch, redoBatch, history, fileStore, progress } = await executed()
    await undoBatch()
    expect(vi.mocked(renameFile).mock.calls).toEqual([
      ['C:/a/A', 'a', { newPath: 'C:/a/a', oldName: 'A' }],
      ['C:/a/B', 'b', { newPath: 'C:/a/b', oldName: 'B' }],
    ])
    expect(fileStore.files.map((f) => f.name)).toEqual(['a', 'b'])
    expect(history.undoStack).toHaveLength(0)
    expect(history.redoStack).toHaveLength(1)
    expect(progress.status).toBe('success')
    expect(toast.success).toHaveBeenCalledWith('撤销成功')

    vi.clearAllMocks()
    await redoBatch()
    expect(vi.mocked(renameFile).mock.calls[0]).toEqual([
      'C:/a/a',
      'A',
      { newPath: 'C:/a/A', oldName: 'a' },
    ])
    expect(fileStore.files.map((f) => f.name)).toEqual(['A', 'B'])
    expect(history.undoStack).toHaveLength(1)
    expect(history.redoStack).toHaveLength(0)
    expect(toast.success).toHaveBeenCalledWith('重做成功')
  })

  it('leaves the operation where it was when part of an undo fails', async () => {
    const { undoBatch, history, fileStore, progress } = await executed()
    vi.mocked(renameFile).mockImplementation(async (oldPath) => {
      if (oldPath === 'C:/a/B') throw 'busy'
      return null
    })
    await undoBatch()
    expect(toast.error).toHaveBeenCalledWith('撤销失败: Error: 部分文件撤销失败')
    expect(history.undoStack).toHaveLength(1)
    expect(history.redoStack).toHaveLength(0)
    expect(fileStore.files.map((f) => f.name)).toEqual(['a', 'B'])
    expect(progress).toMatchObject({ status: 'exception', percent: 50 })
  })

  it('leaves the operation where it was when part of a redo fails', async () => {
    const { undoBatch, redoBatch, history } = await executed()
    await undoBatch()
    vi.mocked(renameFile).mockRejectedValueOnce('busy')
    await redoBatch()
    expect(toast.error).toHaveBeenCalledWith('重做失败: Error: 部分文件重做失败')
    expect(history.redoStack).toHaveLength(1)
  })

  it('renames a file on disk even when it left the list', async () => {
    const { undoBatch, fileStore } = await executed()
    fileStore.removeFiles((entry) => entry.name === 'A')
    await undoBatch()
    expect(renameFile).toHaveBeenCalledWith('C:/a/A', 'a', { newPath: 'C:/a/a', oldName: 'A' })
    expect(fileStore.files.map((f) => f.name)).toEqual(['b'])
  })

  it('does nothing without an operation to undo or redo', async () => {
    const { undoBatch, redoBatch, progress } = setup([row('a', 'A')])
    await undoBatch()
    await redoBatch()
    expect(renameFile).not.toHaveBeenCalled()
    expect(progress.processing).toBe(false)
  })

  it('empties the redo stack when a new batch is executed', async () => {
    const { undoBatch, executeBatch, history, preview } = await executed()
    await undoBatch()
    preview.value = [row('a', 'Z')]
    await executeBatch()
    expect(history.redoStack).toEqual([])
    expect(history.undoStack).toHaveLength(1)
  })
})
