// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { effectScope, nextTick, reactive, shallowRef } from 'vue'
import { useFileTable } from '@workspace/page/file-table'
import type { PreviewRow } from '@workspace/types'
import VirtualFileList from './VirtualFileList.vue'

const rows = (count: number, changed: (i: number) => boolean = () => false): PreviewRow[] =>
  Array.from({ length: count }, (_, i) => ({
    name: `f${i}.txt`,
    newName: changed(i) ? `new${i}.txt` : `f${i}.txt`,
    path: '/p',
    size: i,
    lastModified: 0,
  }))

function mountList(items: PreviewRow[]) {
  const view = reactive({
    mode: 'preview' as 'preview' | 'affected',
    sort: { prop: '', order: null },
  })
  const table = effectScope().run(() => useFileTable({ items: shallowRef(items), view }))!
  const wrapper = mount(VirtualFileList, {
    props: { table, hasItems: items.length > 0, itemHeight: 40, showPath: false },
    global: { plugins: [ElementPlus] },
    attachTo: document.body,
  })
  return { wrapper, table, view }
}

/** Pretends the body shows 360 px and is scrolled to `top`. */
async function scrollTo(wrapper: ReturnType<typeof mountList>['wrapper'], top: number) {
  const body = wrapper.find('.file-table-body .el-scrollbar__wrap').element as HTMLElement
  Object.defineProperty(body, 'clientHeight', { configurable: true, value: 360 })
  body.scrollTop = top
  body.dispatchEvent(new Event('scroll'))
  await settle()
}

const drawn = (wrapper: ReturnType<typeof mountList>['wrapper']) =>
  wrapper.findAll('.file-table-body tbody tr').map((tr) => {
    const cells = tr.findAll('td').map((td) => td.text())
    return [cells[1], cells[2]]
  })

async function settle() {
  for (let i = 0; i < 3; i++) await nextTick()
}

afterEach(() => {
  document.body.innerHTML = ''
})

describe('VirtualFileList', { timeout: 30000 }, () => {
  it('draws only the rows in view of every loaded row, numbered by position', async () => {
    const { wrapper, table } = mountList(rows(5000))
    table.selectAll() // every row loaded
    await settle()
    await scrollTo(wrapper, 40 * 3000)
    const shown = drawn(wrapper)
    expect(shown.length).toBeLessThan(30)
    expect(shown).toContainEqual(['3001', 'f3000.txt'])
    // The body is as tall as every loaded row, so the scroll bar tells where the user is.
    const extent = wrapper.find('.rows-extent').element as HTMLElement
    expect(extent.style.height).toBe(`${5000 * 40 + 1}px`)
  })

  it('tints changed rows by their position and marks nothing else', async () => {
    const { wrapper } = mountList(rows(4, (i) => i > 1))
    await settle()
    const classes = wrapper.findAll('.file-table-body tbody tr').map((tr) => tr.classes())
    expect(classes[1]).not.toContain('changed-row')
    expect(classes[2]).toEqual(expect.arrayContaining(['changed-row', 'even-row']))
    expect(classes[3]).toEqual(expect.arrayContaining(['changed-row', 'odd-row']))
  })

  it('draws the raw bytes of a name that is not UTF-8 as "�" and marks the name', async () => {
    // "测试" in GBK, then its repair, its failed repair and a plain UTF-8 row.
    const gbk = '\uDCB2\uDCE2\uDCCA\uDCD4.txt'
    const items = [
      { name: gbk, newName: '测试.txt' },
      { name: gbk, newName: gbk },
      { name: 'plain.txt', newName: 'plain.txt' },
    ].map((names) => ({ ...names, path: '/p', size: 1, lastModified: 0 }))
    const { wrapper } = mountList(items)
    await settle()
    const cells = wrapper.findAll('.file-table-body tbody tr').map((tr) => tr.findAll('td'))
    type Cell = (typeof cells)[0][0]
    const marked = (td: Cell) => td.find('.raw-bytes-tag').exists()
    const name = (td: Cell) => (marked(td) ? td.find('.raw-name') : td).text()
    expect(
      cells.map((row) => [name(row[2]!), marked(row[2]!), name(row[3]!), marked(row[3]!)]),
    ).toEqual([
      ['����.txt', true, '测试.txt', false],
      ['����.txt', true, '����.txt', true],
      ['plain.txt', false, 'plain.txt', false],
    ])
  })

  it('tells an empty list from an empty affected view', async () => {
    const empty = mountList([])
    await settle()
    expect(empty.wrapper.find('.empty-rows').text()).toBe('没有要处理的文件')
    expect(empty.wrapper.find('thead .el-button').attributes('disabled')).toBeDefined()
    expect(empty.wrapper.findAll('thead .caret-wrapper')).toHaveLength(0)

    const unchanged = mountList(rows(3))
    unchanged.view.mode = 'affected'
    await settle()
    expect(unchanged.wrapper.find('.empty-rows').text()).toBe('No Data')
  })

  it('shows the loading tip while a further batch is on its way', async () => {
    const { wrapper, table } = mountList(rows(450))
    table.scrolled({ scrollHeight: 8000, scrollTop: 7700, clientHeight: 360 })
    await settle()
    expect(wrapper.find('.loading-tip').text()).toBe('loading...')
  })
})
