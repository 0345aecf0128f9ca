import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { shallowRef } from 'vue'
import { moveFile } from '../test-support/fake-host'
import { journalBegin, journalEnd } from '../host'
import { confirmWarning, toast } from '../page/toast'
import { useFileStore } from '../list/file-store'
import { useHistoryStore } from './history-store'
import { formatTimeLeft, journalPlan, useExecution } from './execution'
import { planRenames } from './rename-plan'
import { reduceSlashRuns } from '../paths/path-style'
import { findRowNotes } from '../preview/conflicts'
import type { PassOutcome } from '../preview/preview'
import type { PreviewRow } from '../types'

vi.mock('../host', async () => (await import('../test-support/fake-host')).fakeHost())
vi.mock('../page/toast', () => ({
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

/** Lists files in the store and gives the page's preview of them, with its conflicts. */
function setup(rows: PreviewRow[]) {
  const fileStore = useFileStore()
  fileStore.addFiles(
    rows.map(({ name, path, size, lastModified }) => ({ name, path, size, lastModified })),
  )
  const preview = shallowRef<readonly PreviewRow[]>(rows)
  const rowNotes = shallowRef(findRowNotes(rows, fileStore.files, 'posix'))
  const setPreview = (next: PreviewRow[]) => {
    preview.value = next
    rowNotes.value = findRowNotes(next, fileStore.files, 'posix')
  }
  return {
    fileStore,
    history: useHistoryStore(),
    preview,
    rowNotes,
    setPreview,
    ...useExecution({ preview, rowNotes }),
  }
}

/** Lets the page's pending promise callbacks run. */
const settle = () => vi.advanceTimersByTimeAsync(0)

/** The host's refusal texts, as rename_file gives them. */
const refusal = (oldPath: string, reason: string) =>
  `重命名失败: ${oldPath} -> ${oldPath}x, 错误: ${reason}`

/**
 * A folder on "disk" in memory that renames as the host does, never over an
 * existing name. Files start under the names given.
 */
function diskWith(paths: string[]) {
  const files = new Map(paths.map((path) => [path, `content of ${path}`]))
  const refuse = new Set<string>()
  moveFile.mockImplementation(async (oldPath: string, target: string) => {
    await Promise.resolve()
    const content = files.get(oldPath)
    if (content === undefined) throw `源文件不存在: ${oldPath}`
    if (refuse.has(oldPath)) throw refusal(oldPath, 'Permission denied (os error 13)')
    if (files.has(target)) throw refusal(oldPath, 'File exists (os error 17)')
    files.delete(oldPath)
    files.set(target, content)
    return null
  })
  return { files, refuse }
}

/** Host answers that the test releases by hand, in any order. */
function deferredRenames() {
  const pending: { args: unknown[]; resolve: () => void; reject: (e: string) => void }[] = []
  moveFile.mockImplementation(
    (...args: unknown[]) =>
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
  moveFile.mockResolvedValue(null)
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
    await settle()
    expect(progress.processing).toBe(true)
    expect(pending.map((p) => p.args)).toEqual([
      ['C:/a/a.txt', 'C:/a/1.txt'],
      ['C:/x/y/b.txt', 'C:/x/y/2.txt'],
      ['C:/a/c.txt', 'C:/a/3.txt'],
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

  it('names each failed file with the reason, records the three that worked and stops at 60 %', async () => {
    const disk = diskWith(['C:/a/a', 'C:/x/y/b', 'C:/a/c', 'C:/a/d', 'C:/a/D', 'C:/a/e'])
    disk.refuse.add('C:/x/y/b')
    const { executeBatch, progress, history, fileStore } = setup([
      row('a', 'A'),
      row('b', 'B', 'C:/x//y'),
      row('c', 'C'),
      row('d', 'D'), // D exists on disk but is not listed
      row('e', 'E'),
    ])
    await executeBatch()
    expect(toast.warning).toHaveBeenCalledWith(
      '以下文件重命名失败：\n' +
        'C:/x//y/b（Permission denied (os error 13)）\n' +
        'C:/a/d（新名称“D”已被占用）',
    )
    expect(toast.success).not.toHaveBeenCalled()
    expect(history.undoStack[0]!.map((r) => r.oldName)).toEqual(['a', 'c', 'e'])
    expect(fileStore.files.map((f) => f.name)).toEqual(['A', 'b', 'C', 'd', 'E'])
    expect(progress).toMatchObject({ percent: 60, status: 'exception', processed: 3, total: 5 })
  })

  it('records nothing when every rename fails', async () => {
    moveFile.mockRejectedValue('no')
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
    expect(moveFile).not.toHaveBeenCalled()
    expect(history.undoStack).toEqual([])
  })

  it('starts nothing while a run waits for answers', async () => {
    const pending = deferredRenames()
    const { executeBatch, undoBatch } = setup([row('a', 'A')])
    const first = executeBatch()
    await executeBatch()
    await undoBatch()
    await settle()
    expect(pending).toHaveLength(1)
    pending[0]!.resolve()
    await first
    void undoBatch()
    await settle()
    expect(pending).toHaveLength(2)
  })

  it('keeps the panel of a new run that starts while the last one is fading out', async () => {
    const { executeBatch, progress, setPreview } = setup([row('a', 'A')])
    await executeBatch()
    await vi.advanceTimersByTimeAsync(1000)
    setPreview([row('A', 'B')])
    const pending = deferredRenames()
    const second = executeBatch()
    await vi.advanceTimersByTimeAsync(600)
    expect(progress.processing).toBe(true)
    pending[0]!.resolve()
    await second
  })

  it('swaps two names and shifts a series, and undo puts every file back', async () => {
    const disk = diskWith(['/d/a', '/d/b', '/d/1', '/d/2', '/d/3'])
    const { executeBatch, undoBatch, fileStore } = setup([
      row('a', 'b', '/d'),
      row('b', 'a', '/d'),
      row('1', '2', '/d'),
      row('2', '3', '/d'),
      row('3', '4', '/d'),
    ])
    await executeBatch()
    expect(toast.success).toHaveBeenCalledWith('重命名完成')
    expect(Object.fromEntries(disk.files)).toEqual({
      '/d/b': 'content of /d/a',
      '/d/a': 'content of /d/b',
      '/d/2': 'content of /d/1',
      '/d/3': 'content of /d/2',
      '/d/4': 'content of /d/3',
    })
    expect(fileStore.files.map((f) => f.name)).toEqual(['b', 'a', '2', '3', '4'])

    await undoBatch()
    expect(toast.success).toHaveBeenCalledWith('撤销成功')
    expect([...disk.files].every(([path, content]) => content === `content of ${path}`)).toBe(true)
    expect(fileStore.files.map((f) => f.name)).toEqual(['a', 'b', '1', '2', '3'])
  })
})

describe('the journal of a batch', () => {
  it('is written with every step, temporary names included, before the first move and closed after the history has the batch', async () => {
    diskWith(['/d/a', '/d/b', '/d/1'])
    const order: string[] = []
    vi.mocked(journalBegin).mockImplementation(async () => (order.push('begin'), null))
    vi.mocked(journalEnd).mockImplementation(async () => (order.push('end'), null))
    const moves = moveFile.getMockImplementation()!
    moveFile.mockImplementation((from: string, to: string) => (order.push('move'), moves(from, to)))
    const { executeBatch, history } = setup([
      row('a', 'b', '/d'),
      row('b', 'a', '/d'),
      row('1', '2', '/d'),
    ])
    await executeBatch()

    const [kind, plan] = vi.mocked(journalBegin).mock.calls[0]!
    expect(kind).toBe('execute')
    const parked = plan.files[0]![4]
    expect(parked).toMatch(/^\.qr[0-9a-f]{6}\.tmp$/)
    expect(plan.folders).toEqual(['/d'])
    expect(plan.files).toEqual([
      [0, 'a', 0, 'b', parked],
      [0, 'b', 0, 'a', ''],
      [0, '1', 0, '2', ''],
    ])
    // a parks and 1 moves at once, b then takes a's name, and a moves on.
    expect(plan.order).toEqual([0, 2, 1, 0])
    // The park went under the name the journal holds.
    expect(moveFile.mock.calls).toContainEqual(['/d/a', `/d/${parked}`])
    expect(order[0]).toBe('begin')
    expect(order[order.length - 1]).toBe('end')
    expect(journalEnd).toHaveBeenCalledWith(false)
    expect(history.undoStack).toHaveLength(1)
  })

  it('parks no two files of the batch under one name, even when chance draws the same twice', async () => {
    diskWith(['/d/a', '/d/b', '/d/c', '/d/e'])
    const draws = [0, 0, 1]
    const random = vi
      .spyOn(crypto, 'getRandomValues')
      .mockImplementation(<T extends ArrayBufferView>(array: T) => {
        ;(array as unknown as Uint8Array).fill(draws.shift() ?? 2)
        return array
      })
    onTestFinished(() => random.mockRestore())
    const { executeBatch } = setup([
      row('a', 'b', '/d'),
      row('b', 'a', '/d'),
      row('c', 'e', '/d'),
      row('e', 'c', '/d'),
    ])
    await executeBatch()

    const [, plan] = vi.mocked(journalBegin).mock.calls[0]!
    const parked = plan.files.map((file) => file[4]).filter((name) => name !== '')
    expect(parked).toEqual(['.qr000000.tmp', '.qr010101.tmp'])
  })

  it('is kept when a file is left under its temporary name', async () => {
    const { files } = diskWith(['/d/a', '/d/b'])
    const moves = moveFile.getMockImplementation()!
    // Neither on to its new name nor back: the parked file stays parked.
    moveFile.mockImplementation(async (from: string, to: string) => {
      if (from.includes('/.qr')) throw refusal(from, 'Permission denied (os error 13)')
      return moves(from, to)
    })
    const { executeBatch } = setup([row('a', 'b', '/d'), row('b', 'a', '/d')])
    await executeBatch()

    expect([...files.keys()].some((path) => path.includes('/.qr'))).toBe(true)
    expect(journalEnd).toHaveBeenCalledWith(true)
  })

  // Recovery makes the journal's steps one by one in its order: each must come
  // after the step that frees its new name.
  it.each([
    ['a shift, each waiting for the next', ['1>2', '2>3', '3>4'], [2, 1, 0]],
    ['a ring of three and a file apart', ['a>b', 'b>c', 'c>a', 'x>y'], [0, 3, 2, 1, 0]],
    ['two folders of the same names', ['/e:a>b', '/f:a>b'], [0, 1]],
  ])('orders %s so that each step can be made in turn', (_, renames, order) => {
    const requests = renames.map((text) => {
      const [path, names] = text.includes(':') ? text.split(':') : ['/d', text]
      const [oldName, newName] = names!.split('>')
      return { path: path!, oldName: oldName!, newName: newName! }
    })
    const plan = journalPlan(requests, planRenames(requests, 'posix'), () => '.quorrel-0.tmp')
    expect(plan.order).toEqual(order)
    expect(plan.folders).toEqual([...new Set(requests.map((r) => r.path))])
  })

  it('moves nothing when the journal cannot be written', async () => {
    vi.mocked(journalBegin).mockRejectedValueOnce('磁盘已满')
    const { executeBatch, history, progress } = setup([row('a', 'b')])
    await executeBatch()
    expect(moveFile).not.toHaveBeenCalled()
    expect(toast.error).toHaveBeenCalledWith('重命名操作失败: 磁盘已满')
    expect(history.undoStack).toEqual([])
    expect(progress.status).toBe('exception')
  })
})

describe('executeBatch while a preview pass is in flight', () => {
  it('waits for the pass, visibly, and renames from its rows', async () => {
    const fileStore = useFileStore()
    fileStore.addFiles([{ name: 'a', path: '/d', size: 1, lastModified: 1 }])
    const preview = shallowRef<readonly PreviewRow[]>([row('a', 'stale', '/d')])
    let finishPass: () => void = () => {}
    const settledPreview = () =>
      new Promise<PassOutcome>((resolve) => {
        finishPass = () => {
          preview.value = [row('a', 'fresh', '/d')]
          resolve({ kind: 'done', rows: preview.value })
        }
      })
    const { executeBatch, progress } = useExecution({ preview, settledPreview })
    const run = executeBatch()
    await settle()
    expect(progress.waitingForPreview).toBe(true)
    expect(moveFile).not.toHaveBeenCalled()
    finishPass()
    await run
    expect(progress.waitingForPreview).toBe(false)
    expect(moveFile.mock.calls).toEqual([['/d/a', '/d/fresh']])
  })

  it('reads the rows again when a pass begins while they are read, and renames from it', async () => {
    const fileStore = useFileStore()
    fileStore.addFiles([{ name: 'a', path: '/d', size: 1, lastModified: 1 }])
    const shown = row('a', 'first', '/d')
    const preview = shallowRef<readonly PreviewRow[]>([shown])
    const settledPreview = async (): Promise<PassOutcome> => ({ kind: 'done', rows: preview.value })
    // Asked before and after each reading: a pass writes its name in between the first time.
    let asked = 0
    const passesStarted = () => {
      asked++
      if (asked === 2) (shown as { newName: string }).newName = 'second'
      return asked >= 2 ? 2 : 1
    }
    const { executeBatch } = useExecution({ preview, settledPreview, passesStarted })
    await executeBatch()
    expect(asked).toBe(4)
    expect(moveFile.mock.calls).toEqual([['/d/a', '/d/second']])
  })

  it('renames nothing when the page is left while its pass runs, and lets the run go', async () => {
    const fileStore = useFileStore()
    fileStore.addFiles([{ name: 'a', path: '/d', size: 1, lastModified: 1 }])
    const preview = shallowRef<readonly PreviewRow[]>([row('a', 'stale', '/d')])
    const settledPreview = async (): Promise<PassOutcome> => ({ kind: 'left' })
    const { executeBatch, progress } = useExecution({ preview, settledPreview })
    await executeBatch()
    expect(progress.waitingForPreview).toBe(false)
    expect(journalBegin).not.toHaveBeenCalled()
    expect(moveFile).not.toHaveBeenCalled()
  })
})

describe('executeBatch with conflicting rows', () => {
  const rows = () => [row('a', 'x'), row('b', 'x'), row('c', 'C'), row('d', '../d')]

  it('asks once, then renames only the others and keeps the conflicting rows', async () => {
    vi.mocked(confirmWarning).mockResolvedValue(true)
    const { executeBatch, fileStore } = setup(rows())
    await executeBatch()
    expect(confirmWarning).toHaveBeenCalledOnce()
    expect(vi.mocked(confirmWarning).mock.calls[0]?.[0]).toBe(
      '3 个文件的新名称存在冲突，它们将保持原名。是否重命名其余 1 个文件？',
    )
    expect(moveFile.mock.calls).toEqual([['C:/a/c', 'C:/a/C']])
    expect(fileStore.files.map((f) => f.name)).toEqual(['a', 'b', 'C', 'd'])
    expect(toast.success).toHaveBeenCalledWith('重命名完成')
  })

  it('sends nothing when the user declines', async () => {
    vi.mocked(confirmWarning).mockResolvedValue(false)
    const { executeBatch, progress } = setup(rows())
    await executeBatch()
    expect(moveFile).not.toHaveBeenCalled()
    expect(progress.processing).toBe(false)
  })

  it.each([
    {
      case: 'lacking metadata only',
      notes: { 'a.jpg': 'missing' },
      question: '1 个文件缺少元数据，将保持原名。是否重命名其余 2 个文件？',
      sent: ['b.jpg', 'c.jpg'],
    },
    {
      case: 'lacking metadata beside a clash',
      notes: { 'a.jpg': 'missing', 'c.jpg': 'conflict' },
      question:
        '1 个文件的新名称存在冲突，它们将保持原名。1 个文件缺少元数据，将保持原名。是否重命名其余 1 个文件？',
      sent: ['b.jpg'],
    },
  ] as const)('asks apart about files $case, and tells how many kept their names', async (t) => {
    vi.mocked(confirmWarning).mockResolvedValue(true)
    const rows = [row('a.jpg', 'a.jpg'), row('b.jpg', 'B.jpg'), row('c.jpg', 'C.jpg')]
    const { executeBatch, rowNotes } = setup(rows)
    rowNotes.value = new Map(
      rows.flatMap((r) => {
        const kind = (t.notes as Record<string, 'missing' | 'conflict'>)[r.name]
        return kind ? [[r, { kind, reason: '缺少元数据：拍摄时间' }] as const] : []
      }),
    )
    await executeBatch()
    expect(vi.mocked(confirmWarning).mock.calls[0]?.[0]).toBe(t.question)
    expect(moveFile.mock.calls.map(([from]) => from)).toEqual(t.sent.map((name) => `C:/a/${name}`))
    expect(toast.success).toHaveBeenCalledWith('重命名完成\n1 个文件缺少元数据，保持原名。')
  })

  it('sends nothing when every file lacks metadata, and names them', async () => {
    const rows = [row('a.jpg', 'a.jpg'), row('b.jpg', 'b.jpg')]
    const { executeBatch, rowNotes } = setup(rows)
    rowNotes.value = new Map(
      rows.map((r) => [r, { kind: 'missing', reason: '缺少元数据：艺术家' }]),
    )
    await executeBatch()
    expect(confirmWarning).not.toHaveBeenCalled()
    expect(moveFile).not.toHaveBeenCalled()
    expect(toast.warning).toHaveBeenCalledWith(
      '以下文件缺少元数据，未重命名任何文件：\n' +
        'C:/a/a.jpg（缺少元数据：艺术家）\n' +
        'C:/a/b.jpg（缺少元数据：艺术家）',
    )
  })

  it('says so and sends nothing when every changed row conflicts', async () => {
    const { executeBatch } = setup([row('a', '../a'), row('b', '/etc/b')])
    await executeBatch()
    expect(confirmWarning).not.toHaveBeenCalled()
    expect(moveFile).not.toHaveBeenCalled()
    expect(toast.warning).toHaveBeenCalledWith(
      '以下文件的新名称存在冲突，未重命名任何文件：\n' +
        'C:/a/a（新名称不能离开文件所在的文件夹）\n' +
        'C:/a/b（新名称不能离开文件所在的文件夹）',
    )
  })
})

describe('the ticker', () => {
  it('shows speed and time left every second while answers come in', async () => {
    const pending = deferredRenames()
    const rows = Array.from({ length: 100 }, (_, i) => row(`f${i}`, `g${i}`))
    const { executeBatch, progress } = setup(rows)
    const run = executeBatch()
    await settle()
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
    // The finished run shows its own average: 100 files in 2 s.
    expect(progress.speedText).toBe('50.00')
    expect(progress.timeLeftText).toBe('0秒')
    await vi.advanceTimersByTimeAsync(5000)
    expect(progress.speedText).toBe('50.00')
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
    expect(moveFile.mock.calls).toEqual([
      ['C:/a/A', 'C:/a/a'],
      ['C:/a/B', 'C:/a/b'],
    ])
    expect(fileStore.files.map((f) => f.name)).toEqual(['a', 'b'])
    expect(history.undoStack).toHaveLength(0)
    expect(history.redoStack).toHaveLength(1)
    expect(progress.status).toBe('success')
    expect(toast.success).toHaveBeenCalledWith('撤销成功')

    vi.clearAllMocks()
    await redoBatch()
    expect(moveFile.mock.calls[0]).toEqual(['C:/a/a', 'C:/a/A'])
    expect(fileStore.files.map((f) => f.name)).toEqual(['A', 'B'])
    expect(history.undoStack).toHaveLength(1)
    expect(history.redoStack).toHaveLength(0)
    expect(toast.success).toHaveBeenCalledWith('重做成功')
  })

  it('names each file a partial undo left, and a second undo sends only those', async () => {
    const disk = diskWith(['C:/a/a', 'C:/a/b'])
    const { executeBatch, undoBatch, history, fileStore, progress } = setup([
      row('a', 'A'),
      row('b', 'B'),
    ])
    await executeBatch()
    disk.files.set('C:/a/elsewhere', disk.files.get('C:/a/B') as string)
    disk.files.delete('C:/a/B') // moved away by the user before the undo
    vi.clearAllMocks()

    await undoBatch()
    expect(toast.error).toHaveBeenCalledWith(
      '撤销失败: Error: 部分文件撤销失败\nC:/a/B（文件已不在原处）',
    )
    expect(fileStore.files.map((f) => f.name)).toEqual(['a', 'B'])
    expect(progress).toMatchObject({ status: 'exception', percent: 50 })
    expect(history.undoStack).toEqual([[{ oldName: 'b', newName: 'B', path: 'C:/a' }]])
    expect(history.redoStack).toEqual([[{ oldName: 'a', newName: 'A', path: 'C:/a' }]])

    disk.files.set('C:/a/B', disk.files.get('C:/a/elsewhere') as string) // put back
    disk.files.delete('C:/a/elsewhere')
    moveFile.mockClear()
    await undoBatch()
    expect(moveFile.mock.calls).toEqual([['C:/a/B', 'C:/a/b']])
    expect(toast.success).toHaveBeenCalledWith('撤销成功')
    expect(history.undoStack).toEqual([])
    expect(fileStore.files.map((f) => f.name)).toEqual(['a', 'b'])
  })

  it('keeps to redo what a partial redo left', async () => {
    const { undoBatch, redoBatch, history } = await executed()
    await undoBatch()
    moveFile.mockRejectedValueOnce(refusal('C:/a/a', 'Device or resource busy (os error 16)'))
    await redoBatch()
    expect(toast.error).toHaveBeenCalledWith(
      '重做失败: Error: 部分文件重做失败\nC:/a/a（Device or resource busy (os error 16)）',
    )
    expect(history.redoStack).toEqual([[{ oldName: 'a', newName: 'A', path: 'C:/a' }]])
    expect(history.undoStack).toEqual([[{ oldName: 'b', newName: 'B', path: 'C:/a' }]])
  })

  it('renames a file on disk even when it left the list', async () => {
    const { undoBatch, fileStore } = await executed()
    fileStore.removeFiles((entry) => entry.name === 'A')
    await undoBatch()
    expect(moveFile).toHaveBeenCalledWith('C:/a/A', 'C:/a/a')
    expect(fileStore.files.map((f) => f.name)).toEqual(['b'])
  })

  it.each([
    ['into a sub-folder', '/d', 'a.txt', 'sub/a_m.txt', { path: '/d/sub', name: 'a_m.txt' }],
    ['into a nested sub-folder', '/d', 'a.txt', 's/t/a.txt', { path: '/d/s/t', name: 'a.txt' }],
  ])(
    'moves a file %s, back to its own folder, and forward again',
    async (_, path, name, newName, moved) => {
      const from = `${path}/${name}`
      const disk = diskWith([from])
      const { executeBatch, undoBatch, redoBatch, fileStore } = setup([row(name, newName, path)])
      const place = () => fileStore.files.map((f) => ({ path: f.path, name: f.name }))

      await executeBatch()
      const to = `${moved.path}/${moved.name}`
      expect(moveFile.mock.calls).toEqual([[from, to]])
      expect([...disk.files.values()]).toEqual([`content of ${from}`])
      expect(place()).toEqual([moved])

      moveFile.mockClear()
      await undoBatch()
      expect(moveFile.mock.calls).toEqual([[to, from]])
      expect(toast.success).toHaveBeenLastCalledWith('撤销成功')
      expect(disk.files.get(from)).toBe(`content of ${from}`)
      expect(place()).toEqual([{ path, name }])

      await redoBatch()
      expect(toast.success).toHaveBeenLastCalledWith('重做成功')
      expect(disk.files.size).toBe(1)
      expect(disk.files.get(to)).toBe(`content of ${from}`)
      expect(place()).toEqual([moved])
    },
  )

  it('does nothing without an operation to undo or redo', async () => {
    const { undoBatch, redoBatch, progress } = setup([row('a', 'A')])
    await undoBatch()
    await redoBatch()
    expect(moveFile).not.toHaveBeenCalled()
    expect(progress.processing).toBe(false)
  })

  it('empties the redo stack when a new batch is executed', async () => {
    const { undoBatch, executeBatch, history, setPreview } = await executed()
    await undoBatch()
    setPreview([row('a', 'Z')])
    await executeBatch()
    expect(history.redoStack).toEqual([])
    expect(history.undoStack).toHaveLength(1)
  })
})
