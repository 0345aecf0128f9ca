// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { nextTick } from 'vue'
import type { SortConfig } from '@workspace/batch-page'
import type { PreviewRow } from '@workspace/types'
import VirtualFileList from './VirtualFileList.vue'

const rows = (count: number, changed: (i: number) => boolean = () => false): PreviewRow[] =>
  Array.from({ length: count }, (_, i) => ({
    name: `f${String(i).padStart(3, '0')}.txt`,
    newName: changed(i) ? `new${i}.txt` : `f${String(i).padStart(3, '0')}.txt`,
    path: '/p',
    size: (i * 7919) % 1000,
    lastModified: 0,
  }))

const unsorted: SortConfig = { prop: '', order: null }

function mountList(items: PreviewRow[], props: Record<string, unknown> = {}) {
  return mount(VirtualFileList, {
    props: {
      items,
      itemHeight: 40,
      showPath: false,
      sortConfig: unsorted,
      showAffectedOnly: false,
      ...props,
    },
    global: { plugins: [ElementPlus] },
    attachTo: document.body,
  })
}

type ListWrapper = VueWrapper<InstanceType<typeof VirtualFileList>>

/** The body rows as the table shows them (the fixed columns are drawn twice). */
function shownNames(wrapper: ListWrapper): string[] {
  return wrapper
    .findAll('.el-table__body-wrapper tbody tr')
    .map((tr) => tr.findAll('td')[2]?.text() ?? '')
}

/** Pretends the user scrolled the body to its end. */
async function scrollToEnd(wrapper: ListWrapper) {
  const body = wrapper.find('.el-table__body-wrapper .el-scrollbar__wrap').element as HTMLElement
  Object.defineProperty(body, 'scrollHeight', { configurable: true, value: 1000 })
  Object.defineProperty(body, 'clientHeight', { configurable: true, value: 400 })
  body.scrollTop = 600
  body.dispatchEvent(new Event('scroll'))
  await nextTick()
}

const lastSelection = (wrapper: ListWrapper) =>
  (wrapper.emitted('selection-change')?.slice(-1)[0]?.[0] ?? []) as PreviewRow[]

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  vi.useRealTimers()
  document.body.innerHTML = ''
})

async function settle() {
  await nextTick()
  await nextTick()
}

// Rendering hundreds of table rows in jsdom is slow, the more so beside the other suites.
describe('VirtualFileList', { timeout: 30000 }, () => {
  it('loads 450 rows in batches of 200 as the user nears the end', async () => {
    const wrapper = mountList(rows(450))
    await settle()
    expect(shownNames(wrapper)).toHaveLength(200)

    await scrollToEnd(wrapper)
    expect(wrapper.find('.loading-tip').text()).toBe('loading...')
    await vi.advanceTimersByTimeAsync(99)
    expect(shownNames(wrapper)).toHaveLength(200)
    await vi.advanceTimersByTimeAsync(1)
    await settle()
    // jsdom keeps the body "near the end", so the check after the update asks for the next batch.
    await vi.advanceTimersByTimeAsync(100)
    await settle()
    expect(shownNames(wrapper)).toHaveLength(450)
    expect(wrapper.find('.loading-tip').exists()).toBe(false)
  })

  it('shows only changed rows, numbered from 1, in the affected mode', async () => {
    const wrapper = mountList(rows(450, (i) => i % 15 === 0))
    await settle()
    await wrapper.setProps({ showAffectedOnly: true })
    await settle()
    expect(shownNames(wrapper)).toHaveLength(30)
    const firstRow = wrapper.find('.el-table__body-wrapper tbody tr')
    expect(firstRow.findAll('td')[1]?.text()).toBe('1')
    expect(firstRow.classes()).toEqual(expect.arrayContaining(['changed-row', 'even-row']))
    await scrollToEnd(wrapper)
    expect(wrapper.find('.loading-tip').exists()).toBe(false)
  })

  it('sorts the loaded rows and merges a further batch into the order', async () => {
    const items = rows(450)
    const wrapper = mountList(items, { sortConfig: { prop: 'size', order: 'ascending' } })
    await settle()
    const sizesOf = () =>
      shownNames(wrapper).map((name) => items.find((row) => row.name === name)!.size)
    expect(sizesOf()).toEqual(
      items
        .slice(0, 200)
        .map((row) => row.size)
        .sort((a, b) => a - b),
    )
    await scrollToEnd(wrapper)
    await vi.advanceTimersByTimeAsync(100)
    await settle()
    const sizes = sizesOf()
    expect(sizes.length).toBeGreaterThan(200)
    expect(sizes).toEqual([...sizes].sort((a, b) => a - b))
  })

  it('forgets ticked rows when a further batch loads', async () => {
    const wrapper = mountList(rows(450))
    await settle()
    const boxes = wrapper.findAll('.el-table__body-wrapper tbody .el-checkbox input')
    for (const box of boxes.slice(0, 3)) await box.setValue(true)
    expect(lastSelection(wrapper)).toHaveLength(3)
    await scrollToEnd(wrapper)
    await vi.advanceTimersByTimeAsync(100)
    await settle()
    expect(lastSelection(wrapper)).toEqual([])
  })

  it('selects every filtered row with "全选", also the ones the affected mode hides', async () => {
    const items = rows(450, (i) => i < 30)
    const wrapper = mountList(items, { showAffectedOnly: true })
    await settle()
    wrapper.vm.selectAll()
    await settle()
    expect(lastSelection(wrapper)).toHaveLength(450)
    const ticked = wrapper.findAll('.el-table__body-wrapper tbody .el-checkbox.is-checked')
    expect(ticked.length).toBeGreaterThanOrEqual(30)
    wrapper.vm.deselectAll()
    expect(lastSelection(wrapper)).toEqual([])
  })

  it('tells an empty list from an empty affected view', async () => {
    const wrapper = mountList([])
    await settle()
    expect(wrapper.find('.el-table__empty-text').text()).toBe('没有要处理的文件')
    expect(wrapper.find('thead .el-button').attributes('disabled')).toBeDefined()
    expect(wrapper.findAll('thead .caret-wrapper')).toHaveLength(0)

    await wrapper.setProps({ items: rows(3), showAffectedOnly: true })
    await settle()
    expect(wrapper.find('.el-table__empty-text').text()).toBe('No Data')
  })
})
