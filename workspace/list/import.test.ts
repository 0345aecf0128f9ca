import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import {
  getFileMetadata,
  homeDir,
  openDialog,
  readDir,
  type FileInfo,
  type FolderListing,
  type SkippedFolder,
} from '../host'
import { toast } from '../page/toast'
import { useFileStore } from './file-store'
import { useImports } from './import'
import { hostPathStyle, splitFullPath } from '../paths/path-style'

vi.mock('../host', () => ({
  homeDir: vi.fn(),
  openDialog: vi.fn(),
  readDir: vi.fn(),
  getFileMetadata: vi.fn(),
  folderIgnoresCase: vi.fn(async () => false),
  listen: vi.fn(async () => () => {}),
}))
vi.mock('../page/toast', () => ({
  toast: { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() },
  confirmWarning: vi.fn(),
}))

/** Every toast shown so far, as "kind: text", in order. */
function toasts(): string[] {
  const shown: [number, string][] = []
  for (const kind of ['success', 'info', 'warning', 'error'] as const) {
    const mock = vi.mocked(toast[kind]).mock
    mock.calls.forEach((call, i) =>
      shown.push([mock.invocationCallOrder[i] as number, `${kind}: ${call[0]}`]),
    )
  }
  return shown.sort((a, b) => a[0] - b[0]).map(([, text]) => text)
}

const NOW = new Date('2025-03-01T10:00:00Z').getTime()

const info = (name: string, path: string, extra: Partial<Record<string, unknown>> = {}) => ({
  name,
  path,
  is_dir: false,
  size: 10,
  modified_at: 1700000000000,
  ...extra,
})

const WINDOWS_AGENT = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) QtWebEngine/6.4.2 Chrome/102.0'
const LINUX_AGENT = 'Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2 Chrome/102.0'

// Most cases run as on a Windows host, whose paths show both separators.
beforeEach(() => {
  setActivePinia(createPinia())
  vi.useFakeTimers({ now: NOW })
  vi.clearAllMocks()
  vi.stubGlobal('navigator', { userAgent: WINDOWS_AGENT })
  vi.mocked(homeDir).mockResolvedValue('C:\\Users\\me')
})
afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

describe('splitFullPath', () => {
  it.each([
    ['windows', 'D:\\Photos\\2024\\a.jpg', 'D:/Photos/2024', 'a.jpg'],
    ['windows', '\\\\server\\share\\c.doc', '//server/share', 'c.doc'],
    ['windows', 'D:/mixed\\sep/d', 'D:/mixed/sep', 'd'],
    ['posix', '/home/me/b.txt', '/home/me', 'b.txt'],
    ['posix', '/home/me/back\\slash.txt', '/home/me', 'back\\slash.txt'],
    ['posix', '/home/me/dir\\/x', '/home/me/dir\\', 'x'],
    ['posix', '/a.txt', '', 'a.txt'],
  ] as const)('splits a %s path %s', (style, chosen, path, name) => {
    expect(splitFullPath(chosen, style)).toEqual({ path, name })
  })

  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) QtWebEngine/6.4.2 Chrome/102.0', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2 Chrome/102.0', 'posix'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) QtWebEngine/6.4.2', 'posix'],
  ])('takes the host style from the platform: %s', (userAgent, style) => {
    vi.stubGlobal('navigator', { userAgent })
    expect(hostPathStyle()).toBe(style)
  })
})

describe('importFiles', () => {
  it('measures each new file one at a time and appends them in dialog order', async () => {
    const store = useFileStore()
    store.addFiles([{ name: 'b.txt', path: 'D:/in', size: 1, lastModified: 5 }])
    vi.mocked(openDialog).mockResolvedValue(['D:\\in\\a.txt', 'D:\\in\\b.txt', 'D:\\in\\c.txt'])
    let inFlight = 0
    vi.mocked(getFileMetadata).mockImplementation(async (path) => {
      expect(++inFlight).toBe(1)
      await Promise.resolve()
      inFlight--
      return path.endsWith('a.txt') ? { size: 7, modified_at: 0 } : { size: 9, modified_at: 1234 }
    })

    await useImports().importFiles()

    expect(openDialog).toHaveBeenCalledWith({
      directory: false,
      multiple: true,
      defaultPath: 'C:\\Users\\me',
      filters: [{ name: '所有文件', extensions: [] }],
    })
    expect(getFileMetadata).toHaveBeenCalledTimes(2)
    expect(getFileMetadata).toHaveBeenNthCalledWith(1, 'D:\\in\\a.txt')
    expect(store.files.map((f) => [f.path, f.name, f.size, f.lastModified])).toEqual([
      ['D:/in', 'b.txt', 1, 5],
      ['D:/in', 'a.txt', 7, NOW], // a zero time becomes the time of the import
      ['D:/in', 'c.txt', 9, 1234],
    ])
    expect(toasts()).toEqual(['warning: 1 个文件已存在,已自动跳过', 'success: 成功导入 2 个文件'])
  })

  it('keeps a backslash in a chosen name on Linux, where it separates nothing', async () => {
    vi.stubGlobal('navigator', { userAgent: LINUX_AGENT })
    vi.mocked(openDialog).mockResolvedValue(['/home/me/back\\slash.txt', '/home/me/back/slash.txt'])
    vi.mocked(getFileMetadata).mockResolvedValue({ size: 1, modified_at: 1 })
    await useImports().importFiles()
    expect(useFileStore().files.map((f) => [f.path, f.name])).toEqual([
      ['/home/me', 'back\\slash.txt'],
      ['/home/me/back', 'slash.txt'],
    ])
    expect(getFileMetadata).toHaveBeenNthCalledWith(1, '/home/me/back\\slash.txt')
  })

  it('reports each file that cannot be measured and imports the others', async () => {
    vi.mocked(openDialog).mockResolvedValue(['/x/a', '/x/b', '/x/c'])
    vi.mocked(getFileMetadata).mockImplementation(async (path) => {
      if (path === '/x/b') throw '拒绝访问。 (os error 5)'
      return { size: 1, modified_at: 1 }
    })
    await useImports().importFiles()
    expect(useFileStore().files.map((f) => f.name)).toEqual(['a', 'c'])
    expect(toasts()).toEqual([
      'error: 处理文件失败: 拒绝访问。 (os error 5)',
      'success: 成功导入 2 个文件',
    ])
  })

  it('says only the errors when every new file fails', async () => {
    vi.mocked(openDialog).mockResolvedValue('/x/a')
    vi.mocked(getFileMetadata).mockRejectedValue('gone')
    await useImports().importFiles()
    expect(toasts()).toEqual(['error: 处理文件失败: gone'])
    expect(useFileStore().files).toEqual([])
  })

  it('tells when every chosen file is listed already', async () => {
    useFileStore().addFiles([
      { name: 'a', path: '/x', size: 0, lastModified: 1 },
      { name: 'b', path: '/x', size: 0, lastModified: 1 },
    ])
    vi.mocked(openDialog).mockResolvedValue(['/x/a', '/x/b'])
    await useImports().importFiles()
    expect(toasts()).toEqual([
      'warning: 2 个文件已存在,已自动跳过',
      'info: 所选文件均已存在,未导入任何文件',
    ])
    expect(getFileMetadata).not.toHaveBeenCalled()
  })

  it.each([
    [
      'the dialog fails',
      () => vi.mocked(openDialog).mockRejectedValue(new Error('no dialog')),
      'error: 选择文件失败: Error: no dialog',
    ],
    [
      'the home folder fails',
      () => vi.mocked(homeDir).mockRejectedValue('no home'),
      'error: 选择文件失败: no home',
    ],
    [
      'the dialog is cancelled',
      () => vi.mocked(openDialog).mockResolvedValue(null),
      'info: 未选择文件',
    ],
  ])('adds nothing when %s', async (_, arrange, message) => {
    arrange()
    await useImports().importFiles()
    expect(toasts()).toEqual([message])
    expect(useFileStore().files).toEqual([])
  })
})

/** The host's answer for a folder: its files, the sub-folders it skipped, and where case does not count. */
const listingOf = (
  files: FileInfo[],
  skipped: SkippedFolder[] = [],
  caseless: string[] = [],
): FolderListing => ({ files, skipped, caseless })

describe('importFolder', () => {
  it('takes the listing as the host gives it and skips listed keys', async () => {
    const store = useFileStore()
    store.addFiles([{ name: 'a.jpg', path: 'D:\\Photos', size: 1, lastModified: 1 }])
    vi.mocked(openDialog).mockResolvedValue('D:\\Photos')
    vi.mocked(readDir).mockResolvedValue(
      listingOf([
        info('a.jpg', 'D:\\Photos'),
        info('sub', 'D:\\Photos', { is_dir: true }),
        info('b.jpg', 'D:\\Photos\\sub', { modified_at: 0, size: undefined }),
      ]),
    )
    await useImports().importFolder()
    expect(openDialog).toHaveBeenCalledWith({
      directory: true,
      multiple: false,
      defaultPath: 'C:\\Users\\me',
    })
    expect(readDir).toHaveBeenCalledWith('D:\\Photos')
    expect(store.files.slice(1)).toEqual([
      { name: 'b.jpg', path: 'D:\\Photos\\sub', size: 0, lastModified: NOW },
    ])
    expect(toasts()).toEqual(['warning: 1 个文件已存在,已自动跳过', 'success: 成功导入 1 个文件'])
  })

  it('knows a file listed by the file dialog when a folder import lists it with other separators', async () => {
    const store = useFileStore()
    vi.mocked(openDialog).mockResolvedValueOnce(['D:\\Photos\\2024\\a.jpg'])
    vi.mocked(getFileMetadata).mockResolvedValue({ size: 1, modified_at: 1 })
    const imports = useImports()
    await imports.importFiles()
    await vi.advanceTimersByTimeAsync(1000)
    vi.mocked(openDialog).mockResolvedValueOnce('D:\\Photos\\2024')
    vi.mocked(readDir).mockResolvedValue(listingOf([info('a.jpg', 'D:\\Photos\\2024')]))
    await imports.importFolder()
    expect(store.files.map((f) => `${f.path}/${f.name}`)).toEqual(['D:/Photos/2024/a.jpg'])
    expect(toasts()).toContain('info: 所选文件夹中的文件均已存在,未导入任何文件')
  })

  it.each([
    [[], 'warning: 所选文件夹中没有找到文件'],
    [[info('d', '/f', { is_dir: true })], 'warning: 所选文件夹中没有找到文件'],
  ])('warns when the tree holds no file (%#)', async (listing, message) => {
    vi.mocked(openDialog).mockResolvedValue('/f')
    vi.mocked(readDir).mockResolvedValue(listingOf(listing))
    await useImports().importFolder()
    expect(toasts()).toEqual([message])
  })

  it('tells when every file of the folder is listed already', async () => {
    useFileStore().addFiles([{ name: 'a', path: '/f', size: 0, lastModified: 1 }])
    vi.mocked(openDialog).mockResolvedValue('/f')
    vi.mocked(readDir).mockResolvedValue(listingOf([info('a', '/f')]))
    await useImports().importFolder()
    expect(toasts()).toEqual([
      'warning: 1 个文件已存在,已自动跳过',
      'info: 所选文件夹中的文件均已存在,未导入任何文件',
    ])
  })

  it('imports the rest of a folder and names each sub-folder it could not read', async () => {
    vi.mocked(openDialog).mockResolvedValue('/f')
    vi.mocked(readDir).mockResolvedValue(
      listingOf(
        [info('a', '/f'), info('b', '/f/ok')],
        [{ path: '/f/locked', error: 'Permission denied (os error 13)' }],
      ),
    )
    await useImports().importFolder()
    expect(toasts()).toEqual([
      'warning: 以下文件夹无法读取，已跳过：\n/f/locked（Permission denied (os error 13)）',
      'success: 成功导入 2 个文件',
    ])
  })

  it('names at most 100 unreadable sub-folders, then how many more', async () => {
    vi.mocked(openDialog).mockResolvedValue('/f')
    const skipped = Array.from({ length: 250 }, (_, i) => ({ path: `/f/${i}`, error: 'x' }))
    vi.mocked(readDir).mockResolvedValue(listingOf([info('a', '/f')], skipped))
    await useImports().importFolder()
    const warning = toasts()[0] as string
    expect(warning.split('\n')).toHaveLength(1 + 100 + 1)
    expect(warning.endsWith('另有 150 个文件…')).toBe(true)
  })

  it('takes a listing longer than a slice in turns, every new file once, in listing order', async () => {
    const store = useFileStore()
    store.addFiles([{ name: 'f1500', path: '/big', size: 1, lastModified: 1 }])
    const names = Array.from({ length: 5000 }, (_, i) => `f${i}`)
    vi.mocked(openDialog).mockResolvedValue('/big')
    vi.mocked(readDir).mockResolvedValue(listingOf(names.map((name) => info(name, '/big'))))
    // A clock that says every slice has run long, so the page gets a turn at every chance.
    let clock = 0
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 40))
    const importing = useImports().importFolder()
    await vi.runAllTimersAsync()
    await importing
    now.mockRestore()
    expect(store.files.map((entry) => entry.name)).toEqual([
      'f1500',
      ...names.filter((name) => name !== 'f1500'),
    ])
    expect(toasts()).toEqual([
      'warning: 1 个文件已存在,已自动跳过',
      'success: 成功导入 4999 个文件',
    ])
  })

  it('takes the folders that ignore letter case from the listing', async () => {
    vi.mocked(openDialog).mockResolvedValue('/mnt/card')
    vi.mocked(readDir).mockResolvedValue(listingOf([info('a', '/mnt/card')], [], ['/mnt/card']))
    await useImports().importFolder()
    const store = useFileStore()
    expect(store.ignoresCase('/mnt/card/')).toBe(true)
    expect(store.ignoresCase('/f/')).toBe(false)
  })

  it('adds nothing when the listing fails', async () => {
    vi.mocked(openDialog).mockResolvedValue('/f')
    vi.mocked(readDir).mockRejectedValue('系统找不到指定的路径。 (os error 3)')
    await useImports().importFolder()
    expect(toasts()).toEqual(['error: 处理文件夹失败: 系统找不到指定的路径。 (os error 3)'])
    expect(useFileStore().files).toEqual([])
  })

  it('says so when the folder dialog is cancelled', async () => {
    vi.mocked(openDialog).mockResolvedValue(null)
    await useImports().importFolder()
    expect(toasts()).toEqual(['info: 未选择文件夹'])
    expect(readDir).not.toHaveBeenCalled()
  })
})

describe('import lock', () => {
  it('refuses imports while one runs and for 1000 ms after it ends', async () => {
    let answer: (value: string | null) => void = () => {}
    vi.mocked(openDialog).mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)))
    const imports = useImports()
    const first = imports.importFolder()
    await imports.importFiles() // while the first waits in its dialog
    answer(null)
    await first
    expect(openDialog).toHaveBeenCalledTimes(1)

    vi.mocked(openDialog).mockResolvedValue(null)
    await vi.advanceTimersByTimeAsync(999)
    await imports.importFiles()
    expect(openDialog).toHaveBeenCalledTimes(1)
    expect(toasts()).toEqual(['info: 未选择文件夹'])

    await vi.advanceTimersByTimeAsync(1)
    await imports.importFiles()
    expect(openDialog).toHaveBeenCalledTimes(2)
  })

  it('is released after a failure too', async () => {
    vi.mocked(homeDir).mockRejectedValueOnce('x')
    const imports = useImports()
    await imports.importFolder()
    await vi.advanceTimersByTimeAsync(1000)
    vi.mocked(openDialog).mockResolvedValue(null)
    await imports.importFolder()
    expect(toasts()).toEqual(['error: 处理文件夹失败: x', 'info: 未选择文件夹'])
  })
})
