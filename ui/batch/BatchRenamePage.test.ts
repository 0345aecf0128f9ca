// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import ElementPlus from 'element-plus'
import { homeDir, openDialog, readDir } from '@workspace/host'
import { toast } from '@workspace/page/toast'
import { useFileStore } from '@workspace/list/file-store'
import { prepareRenameEngine } from '@engine/index'
import { appCommandsKey, createAppCommands, type AppCommands } from '@workspace/page/app-commands'
import BatchRenamePage from '@ui/pages/BatchRenamePage.vue'

vi.mock('@workspace/host', async () =>
  (await import('@workspace/test-support/fake-host')).fakeHost(),
)
vi.mock('@workspace/page/toast', () => ({
  toast: { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() },
  confirmWarning: vi.fn(),
}))
let pinia: ReturnType<typeof createPinia>
let commands: AppCommands

function mountPage() {
  return mount(BatchRenamePage, {
    global: { plugins: [pinia, ElementPlus], provide: { [appCommandsKey]: commands } },
    attachTo: document.body,
  })
}

type Page = ReturnType<typeof mountPage>

const button = (page: Page, text: string) => {
  const found = page.findAll('button').filter((b) => b.text() === text)
  if (found.length === 0) throw new Error(`no button "${text}"`)
  return found[0]!
}
const isDisabled = (page: Page, text: string) =>
  button(page, text).attributes('disabled') !== undefined

/** Lets the page finish its work: host answers, the next frame's preview pass, the updates. */
async function settle() {
  for (let i = 0; i < 3; i++) {
    await flushPromises()
    await new Promise((frame) => requestAnimationFrame(frame))
  }
  await flushPromises()
}

const listing = (count: number) =>
  Array.from({ length: count }, (_, i) => ({
    name: `photo${i}.jpg`,
    path: '/pics',
    is_dir: false,
    size: 100 + i,
    modified_at: 1700000000000,
  }))

// The page computes its first preview once the script sandbox is loaded.
beforeAll(() => prepareRenameEngine())
// jsdom lays nothing out and has no scrolling into view; the page scrolls to the list after an import.
beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {}
})

beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
  commands = createAppCommands({ showBatchPage: async () => {} })
  vi.clearAllMocks()
  vi.mocked(homeDir).mockResolvedValue('/home/me')
})
afterEach(() => {
  document.body.innerHTML = ''
})

describe('the batch-rename page', { timeout: 30000 }, () => {
  it('starts with an empty list and the buttons it allows', async () => {
    const page = mountPage()
    await settle()
    expect(page.find('.card-header').text()).toBe('共 0 个文件')
    expect(page.find('.empty-rows').text()).toBe('没有要处理的文件')
    expect(isDisabled(page, '全选')).toBe(false)
    for (const text of ['取消全选', '删除选中文件', '清除过滤', '清空', '撤销', '重做', '执行']) {
      expect(isDisabled(page, text), text).toBe(true)
    }
    expect(isDisabled(page, '刷新')).toBe(false)
    expect(page.find('.progress-section').exists()).toBe(false)
  })

  it('imports a folder from the drop zone button and counts it in the header', async () => {
    vi.mocked(openDialog).mockResolvedValue('/pics')
    vi.mocked(readDir).mockResolvedValue({ files: listing(5), skipped: [], caseless: [] })
    const page = mountPage()
    await settle()
    await button(page, '选择文件夹').trigger('click')
    await settle()
    expect(toast.success).toHaveBeenCalledWith('成功导入 5 个文件')
    expect(page.find('.card-header').text()).toBe('共 5 个文件')
    expect(isDisabled(page, '执行')).toBe(false)
    expect(isDisabled(page, '清空')).toBe(false)
  })

  it('shows a submitted filter as a tag and keeps the header count', async () => {
    useFileStore().addFiles(listing(3).map((f) => ({ ...f, lastModified: 1 })))
    const page = mountPage()
    await settle()
    await page.find('.filter-row input[placeholder="请输入"]').setValue('photo1')
    await button(page, '提交').trigger('click')
    await settle()
    expect(page.find('.filter-tags').text()).toBe('文件名 包含 photo1')
    expect(page.find('.card-header').text()).toBe('共 3 个文件')
    expect(page.findAll('.file-table-body tbody tr')).toHaveLength(1)
    expect(isDisabled(page, '清除过滤')).toBe(false)
  })

  it('removes every filtered file after "全选" in the affected view', async () => {
    useFileStore().addFiles(listing(12).map((f) => ({ ...f, lastModified: 1 })))
    const page = mountPage()
    await settle()
    await page.findAll('.view-options .el-radio')[1]!.trigger('click')
    await settle()
    await button(page, '全选').trigger('click')
    await settle()
    expect(isDisabled(page, '删除选中文件')).toBe(false)
    await button(page, '删除选中文件').trigger('click')
    await settle()
    expect(toast.success).toHaveBeenCalledWith('已排除12 个文件')
    expect(page.find('.card-header').text()).toBe('共 0 个文件')
  })

  it("ticks every row on the menu's select all and none on its deselect all", async () => {
    useFileStore().addFiles(listing(3).map((f) => ({ ...f, lastModified: 1 })))
    const page = mountPage()
    await settle()
    await commands.runMenuCommand('menu-select-all')
    await settle()
    expect(page.findAll('.file-table-body .el-checkbox.is-checked')).toHaveLength(3)
    expect(isDisabled(page, '删除选中文件')).toBe(false)
    await new Promise((done) => setTimeout(done, 600))
    await commands.runMenuCommand('menu-deselect-all')
    await settle()
    expect(page.findAll('.file-table-body .el-checkbox.is-checked')).toHaveLength(0)
    expect(isDisabled(page, '删除选中文件')).toBe(true)
  })

  it('builds its own state afresh on every visit but keeps the file list', async () => {
    useFileStore().addFiles(listing(2).map((f) => ({ ...f, lastModified: 1 })))
    const first = mountPage()
    await settle()
    await first.find('.filter-row input[placeholder="请输入"]').setValue('photo1')
    await button(first, '提交').trigger('click')
    await first.find('.show-path input').setValue(true)
    await settle()
    expect(first.find('.filter-tags').exists()).toBe(true)
    first.unmount()

    const second = mountPage()
    await settle()
    expect(second.find('.filter-tags').exists()).toBe(false)
    expect(second.find('.show-path').classes()).not.toContain('is-checked')
    expect(second.find('.card-header').text()).toBe('共 2 个文件')
    expect(second.findAll('.file-table-body tbody tr')).toHaveLength(2)
  })

  it('says beside "按表格顺序编号" that numbers follow the list while sorted by the new name', async () => {
    useFileStore().addFiles(listing(3).map((f) => ({ ...f, lastModified: 1 })))
    const page = mountPage()
    await settle()
    const note = () => page.findAll('.table-order-note').map((n) => n.text())
    const sortBy = async (column: number) => {
      await page
        .find(`.file-table-header th:nth-child(${column}) .sort-caret.ascending`)
        .trigger('click')
      await settle()
    }
    await sortBy(4)
    expect(note()).toEqual([])
    await page.findAll('.table-order-switch')[0]!.trigger('click')
    await settle()
    expect(note()).toEqual(['表格按新文件名排序时，编号按列表顺序'])
    await sortBy(3)
    expect(note()).toEqual([])
  })
})
