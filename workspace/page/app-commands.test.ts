import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { effectScope, reactive, shallowRef } from 'vue'
import {
  getFileMetadata,
  homeDir,
  listen,
  onDragDropEvent,
  openDialog,
  readDir,
  setMenuBusy,
  type DragDropEvent,
  type FileInfo,
} from '../host'
import { confirmWarning, toast } from './toast'
import { useFileStore } from '../list/file-store'
import { useListActions } from '../list/list-actions'
import { useFileTable } from './file-table'
import type { PreviewRow } from '../types'
import { createAppCommands, type ShownBatchPage } from './app-commands'
import { useRunGuard } from './run-guard'

vi.mock('../host', async () => (await import('../test-support/fake-host')).fakeHost())
vi.mock('./toast', () => ({
  toast: { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() },
  confirmWarning: vi.fn(),
}))

const LINUX_AGENT = 'Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2 Chrome/102.0'

/** A promise with its resolve function, to hold an action open. */
function pending() {
  let resolve!: () => void
  const promise = new Promise<void>((done) => (resolve = done))
  return { promise, resolve }
}

/** The batch page as the commands see it, with the real list actions. */
function fakePage() {
  const table = { selectAll: vi.fn(), clearSelection: vi.fn(), selectedRows: () => [] }
  const listActions = useListActions({
    recomputePreview: async () => ({ kind: 'done', rows: [] }),
    table,
  })
  return {
    table,
    listActions,
    view: reactive({ mode: 'preview' as 'preview' | 'affected', showPath: false }),
    execution: {
      executeBatch: vi.fn(async () => {}),
      undoBatch: vi.fn(async () => {}),
      redoBatch: vi.fn(async () => {}),
    },
    ruleFiles: {
      saveRules: vi.fn(async () => {}),
      loadRules: vi.fn(async () => {}),
    },
    recomputePreview: vi.fn(async () => ({ kind: 'done' as const, rows: [] })),
  } satisfies ShownBatchPage & { table: unknown }
}

let page: ReturnType<typeof fakePage>

/** The commands with the batch page shown, or opened by `showBatchPage` when asked. */
function setUp({ shown = true } = {}) {
  const showBatchPage = vi.fn(async () => {
    commands.attachPage(page)
  })
  const commands = createAppCommands({ showBatchPage })
  if (shown) commands.attachPage(page)
  return { commands, showBatchPage }
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.useFakeTimers()
  vi.clearAllMocks()
  vi.stubGlobal('navigator', { userAgent: LINUX_AGENT })
  vi.mocked(homeDir).mockResolvedValue('/home/me')
  vi.mocked(setMenuBusy).mockResolvedValue(null)
  page = fakePage()
})
afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

describe('menu commands', () => {
  it('drops a second select all within 500 ms and takes one after', async () => {
    const { commands } = setUp()
    expect(await commands.runMenuCommand('menu-select-all')).toBe(true)
    await vi.advanceTimersByTimeAsync(499)
    expect(await commands.runMenuCommand('menu-select-all')).toBe(false)
    expect(page.table.selectAll).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(await commands.runMenuCommand('menu-select-all')).toBe(true)
    expect(page.table.selectAll).toHaveBeenCalledTimes(2)
  })

  it('refuses a folder import 700 ms after a menu file import, silently', async () => {
    vi.mocked(openDialog).mockResolvedValueOnce(null)
    const { commands } = setUp()
    await commands.runMenuCommand('menu-import-files')
    expect(toast.info).toHaveBeenCalledWith('未选择文件')
    await vi.advanceTimersByTimeAsync(700)
    vi.clearAllMocks()
    expect(await commands.runMenuCommand('menu-import-folder')).toBe(true)
    expect(openDialog).not.toHaveBeenCalled()
    for (const kind of ['success', 'info', 'warning', 'error'] as const) {
      expect(toast[kind]).not.toHaveBeenCalled()
    }
    // Once the refused command's 500 ms have passed as well, imports run again.
    await vi.advanceTimersByTimeAsync(500)
    vi.mocked(openDialog).mockResolvedValueOnce(null)
    await commands.runMenuCommand('menu-import-folder')
    expect(toast.info).toHaveBeenCalledWith('未选择文件夹')
  })

  it('drops an execute while one runs and for 500 ms after it', async () => {
    const run = pending()
    page.execution.executeBatch.mockReturnValueOnce(run.promise)
    const { commands } = setUp()
    const first = commands.runMenuCommand('menu-execute')
    expect(await commands.runMenuCommand('menu-execute')).toBe(false)
    // Execution has a flag of its own: the other commands still run.
    expect(await commands.runMenuCommand('menu-toggle-path')).toBe(true)
    run.resolve()
    await first
    await vi.advanceTimersByTimeAsync(400)
    expect(await commands.runMenuCommand('menu-execute')).toBe(false)
    await vi.advanceTimersByTimeAsync(100)
    expect(await commands.runMenuCommand('menu-execute')).toBe(true)
    expect(page.execution.executeBatch).toHaveBeenCalledTimes(2)
  })

  it('asks before clearing also when the list is empty', async () => {
    vi.mocked(confirmWarning).mockResolvedValue(false)
    const { commands } = setUp()
    await commands.runMenuCommand('menu-clear-all')
    expect(confirmWarning).toHaveBeenCalledWith('确定要清空所有文件吗？', '警告')
  })

  it('shows and then hides the directory column on two toggles', async () => {
    const { commands } = setUp()
    await commands.runMenuCommand('menu-toggle-path')
    expect(page.view.showPath).toBe(true)
    await vi.advanceTimersByTimeAsync(500)
    await commands.runMenuCommand('menu-toggle-path')
    expect(page.view.showPath).toBe(false)
  })

  it.each([
    { event: 'menu-save-rules', action: 'saveRules' as const },
    { event: 'menu-load-rules', action: 'loadRules' as const },
  ])('$event opens the batch page and runs $action', async ({ event, action }) => {
    const { commands, showBatchPage } = setUp({ shown: false })
    await commands.runMenuCommand(event)
    expect(showBatchPage).toHaveBeenCalledTimes(1)
    expect(page.ruleFiles[action]).toHaveBeenCalledTimes(1)
  })

  it('opens the batch page first when another page is shown', async () => {
    const { commands, showBatchPage } = setUp({ shown: false })
    await commands.runMenuCommand('menu-affected-mode')
    expect(showBatchPage).toHaveBeenCalledTimes(1)
    expect(page.view.mode).toBe('affected')
  })

  it('ticks every row on select all from another page, once the opened page has its rows', async () => {
    // The real table: it starts afresh, nothing ticked, whenever new rows arrive.
    const rows: PreviewRow[] = ['a', 'b', 'c'].map((name) => ({
      name,
      newName: name,
      path: '/d',
      size: 1,
      lastModified: 1,
    }))
    const items = shallowRef<readonly PreviewRow[]>([])
    const firstPass = pending()
    const scope = effectScope()
    const view = reactive({ mode: 'preview' as const, sort: { prop: '', order: null } })
    const table = scope.run(() => useFileTable({ items, view }))!
    const recomputePreview = vi.fn(async () => {
      await firstPass.promise
      items.value = rows
      return { kind: 'done' as const, rows }
    })
    const shown: ShownBatchPage = {
      ...page,
      listActions: useListActions({ recomputePreview, table }),
      recomputePreview,
    }
    const commands = createAppCommands({
      showBatchPage: async () => commands.attachPage(shown),
    })
    const command = commands.runMenuCommand('menu-select-all')
    await vi.advanceTimersByTimeAsync(0)
    firstPass.resolve()
    await command
    expect(table.selectedRows()).toEqual(rows)
    scope.stop()
  })

  it('registers the listeners in order and stops at the first that fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    vi.mocked(listen)
      .mockResolvedValueOnce(() => {})
      .mockResolvedValueOnce(() => {})
      .mockRejectedValueOnce('channel closed')
    const { commands } = setUp()
    await commands.listenToHost()
    expect(vi.mocked(listen).mock.calls.map(([event]) => event)).toEqual([
      'menu-import-files',
      'menu-import-folder',
      'menu-select-all',
    ])
    expect(onDragDropEvent).not.toHaveBeenCalled()
    expect(error).toHaveBeenCalledWith('设置事件监听器失败:', 'channel closed')
  })
})

describe('the menu during a run', () => {
  it('is told busy when a run starts and not busy when it ends, also by throwing', async () => {
    const { commands } = setUp()
    const scope = effectScope()
    await scope.run(() => commands.listenToHost())
    await vi.advanceTimersByTimeAsync(0)
    // At start, so that a reloaded page never leaves the items greyed.
    expect(vi.mocked(setMenuBusy).mock.calls).toEqual([[false]])

    let fail!: (error: Error) => void
    const run = useRunGuard().exclusively(
      'execute',
      () => new Promise((_, reject) => (fail = reject)),
    )
    await vi.advanceTimersByTimeAsync(0)
    expect(vi.mocked(setMenuBusy).mock.calls).toEqual([[false], [true]])
    fail(new Error('the journal cannot be written'))
    await expect(run).rejects.toThrow('the journal cannot be written')
    await vi.advanceTimersByTimeAsync(0)
    expect(vi.mocked(setMenuBusy).mock.calls).toEqual([[false], [true], [false]])
    scope.stop()
  })

  it('keeps the page working when the host cannot be told', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    vi.mocked(setMenuBusy).mockRejectedValue('channel closed')
    const { commands } = setUp()
    const scope = effectScope()
    await scope.run(() => commands.listenToHost())
    expect(await useRunGuard().exclusively('clear', async () => {})).toBe(true)
    await vi.advanceTimersByTimeAsync(0)
    expect(error).toHaveBeenCalledWith('set_menu_busy:', 'channel closed')
    expect(onDragDropEvent).toHaveBeenCalled()
    scope.stop()
  })
})

const listed = (folder: string, names: string[]): FileInfo[] =>
  names.map((name) => ({ name, path: folder, is_dir: false, size: 1, modified_at: 1700000000000 }))

/** A host with these folders (by their listings) and files; everything else is missing. */
function hostWith(folders: Record<string, FileInfo[]>, files: string[]) {
  vi.mocked(readDir).mockImplementation(async (path) => {
    if (folders[path]) return { files: folders[path], skipped: [], caseless: [] }
    throw files.includes(path)
      ? 'Not a directory (os error 20)'
      : 'No such file or directory (os error 2)'
  })
  vi.mocked(getFileMetadata).mockImplementation(async (path) => {
    const folder = path.endsWith('/') && folders[path.slice(0, -1)]
    if (folder || files.includes(path)) return { size: 7, modified_at: 1700000000000 }
    throw path.endsWith('/') && files.includes(path.slice(0, -1))
      ? 'Not a directory (os error 20)'
      : 'No such file or directory (os error 2)'
  })
}

describe('dropped files and folders', () => {
  it('lights the drop zone while files are over the window', async () => {
    const { commands } = setUp()
    await commands.onDragDrop({ type: 'hover', paths: ['/a'] })
    expect(commands.dropZone.highlighted).toBe(true)
    await commands.onDragDrop({ type: 'cancel' })
    expect(commands.dropZone.highlighted).toBe(false)
  })

  it('imports a mix of two folders and three files with one message', async () => {
    hostWith(
      {
        '/drop/photos': listed('/drop/photos', ['a.jpg', 'b.jpg']),
        '/drop/docs': [...listed('/drop/docs', ['c.txt']), ...listed('/drop/docs/old', ['d.txt'])],
      },
      ['/drop/x.txt', '/drop/y z.md', '/drop/back\\slash'],
    )
    const { commands } = setUp()
    await commands.onDragDrop({
      type: 'drop',
      paths: ['/drop/photos', '/drop/x.txt', '/drop/docs', '/drop/y z.md', '/drop/back\\slash'],
    })
    expect(useFileStore().files.map((f) => `${f.path}|${f.name}`)).toEqual([
      '/drop/photos|a.jpg',
      '/drop/photos|b.jpg',
      '/drop|x.txt',
      '/drop/docs|c.txt',
      '/drop/docs/old|d.txt',
      '/drop|y z.md',
      '/drop|back\\slash',
    ])
    expect(toast.success).toHaveBeenCalledTimes(1)
    expect(toast.success).toHaveBeenCalledWith('成功导入 7 个文件')
    expect(toast.warning).not.toHaveBeenCalled()
  })

  it('reports a vanished path and an unreadable folder and imports the rest', async () => {
    hostWith({ '/drop/ok': listed('/drop/ok', ['a']) }, ['/drop/f'])
    // A folder that can be asked about but not listed.
    vi.mocked(readDir).mockImplementation(async (path) => {
      if (path === '/drop/ok')
        return { files: listed('/drop/ok', ['a']), skipped: [], caseless: [] }
      if (path === '/drop/locked') throw 'Permission denied (os error 13)'
      throw 'Not a directory (os error 20)'
    })
    vi.mocked(getFileMetadata).mockImplementation(async (path) => {
      if (path === '/drop/locked/' || path === '/drop/f') return { size: 1, modified_at: 1 }
      throw 'No such file or directory (os error 2)'
    })
    const { commands } = setUp()
    await commands.onDragDrop({
      type: 'drop',
      paths: ['/drop/gone', '/drop/ok', '/drop/locked', '/drop/f'],
    })
    expect(useFileStore().files.map((f) => f.name)).toEqual(['a', 'f'])
    expect(vi.mocked(toast.error).mock.calls.map(([text]) => text)).toEqual([
      '文件处理失败: /drop/gone: No such file or directory (os error 2)',
      '文件处理失败: /drop/locked: Permission denied (os error 13)',
    ])
    expect(toast.success).toHaveBeenCalledWith('成功导入 2 个文件')
  })

  it('skips files that are listed already, also when a file comes with its folder', async () => {
    hostWith({ '/d': listed('/d', ['a', 'b']) }, ['/d/b', '/d/c'])
    useFileStore().addFiles([{ name: 'a', path: '/d', size: 1, lastModified: 1 }])
    const { commands } = setUp()
    await commands.onDragDrop({ type: 'drop', paths: ['/d/b', '/d', '/d/c'] })
    expect(useFileStore().files.map((f) => f.name)).toEqual(['a', 'b', 'c'])
    expect(toast.warning).toHaveBeenCalledWith('2 个文件已存在,已自动跳过')
    expect(toast.success).toHaveBeenCalledWith('成功导入 2 个文件')
  })

  it('ignores drops and hovers within 500 ms of the previous drop', async () => {
    hostWith({}, ['/f1', '/f2', '/f3'])
    const { commands } = setUp()
    await commands.onDragDrop({ type: 'drop', paths: ['/f1'] })
    await vi.advanceTimersByTimeAsync(499)
    await commands.onDragDrop({ type: 'hover', paths: ['/f2'] })
    await commands.onDragDrop({ type: 'drop', paths: ['/f2'] })
    expect(commands.dropZone.highlighted).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    await commands.onDragDrop({ type: 'drop', paths: ['/f3'] })
    expect(useFileStore().files.map((f) => f.name)).toEqual(['f1', 'f3'])
  })

  it.each<[string, DragDropEvent]>([
    ['a cancel', { type: 'cancel' }],
    ['a drop', { type: 'drop', paths: ['/f'] }],
  ])('turns the zone off on %s that comes while a menu import runs', async (_, event) => {
    hostWith({}, ['/f'])
    const dialog = pending()
    vi.mocked(openDialog).mockReturnValueOnce(dialog.promise.then(() => null))
    const { commands } = setUp()
    await commands.onDragDrop({ type: 'hover', paths: ['/f'] })
    void commands.runMenuCommand('menu-import-files')
    await vi.advanceTimersByTimeAsync(0)
    expect(commands.guards.isImporting.held).toBe(true)
    await commands.onDragDrop(event)
    expect(commands.dropZone.highlighted).toBe(false)
    expect(useFileStore().files).toEqual([])
    dialog.resolve()
  })

  it.each<[string, DragDropEvent]>([
    ['a cancel', { type: 'cancel' }],
    ['a drop', { type: 'drop', paths: ['/f'] }],
  ])('leaves the zone off when a hover that opened the page settles after %s', async (_, event) => {
    hostWith({}, ['/f'])
    const firstPass = pending()
    page.recomputePreview.mockReturnValueOnce(
      firstPass.promise.then(() => ({ kind: 'done', rows: [] })),
    )
    const { commands } = setUp({ shown: false })
    const hover = commands.onDragDrop({ type: 'hover', paths: ['/f'] })
    await vi.advanceTimersByTimeAsync(0)
    await commands.onDragDrop(event)
    firstPass.resolve()
    await hover
    expect(commands.dropZone.highlighted).toBe(false)
  })

  it('holds "刷新" and "执行" while a drop is taken in and opens the batch page for it', async () => {
    hostWith({}, ['/f'])
    const measured = pending()
    vi.mocked(getFileMetadata).mockImplementation(async (path) => {
      if (path !== '/f') throw 'Not a directory (os error 20)'
      await measured.promise
      return { size: 1, modified_at: 1 }
    })
    const { commands, showBatchPage } = setUp({ shown: false })
    const drop = commands.onDragDrop({ type: 'drop', paths: ['/f'] })
    expect(commands.dropZone.importing).toBe(true)
    await vi.advanceTimersByTimeAsync(0)
    expect(showBatchPage).toHaveBeenCalledTimes(1)
    measured.resolve()
    await drop
    expect(commands.dropZone.importing).toBe(false)
    expect(useFileStore().files).toHaveLength(1)
  })
})
