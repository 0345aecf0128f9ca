import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, reactive, shallowRef } from 'vue'
import { BATCH_SIZE, useFileTable, type SortConfig } from './file-table'
import type { PreviewRow } from '../types'

const rows = (count: number, changed: (i: number) => boolean = () => false): PreviewRow[] =>
  Array.from({ length: count }, (_, i) => ({
    name: `f${String(i).padStart(3, '0')}.txt`,
    newName: changed(i) ? `new${i}.txt` : `f${String(i).padStart(3, '0')}.txt`,
    path: '/p',
    size: (i * 7919) % 1000,
    lastModified: 0,
  }))

function setup(items: PreviewRow[], sort: SortConfig = { prop: '', order: null }) {
  const preview = shallowRef<readonly PreviewRow[]>(items)
  const view = reactive({ mode: 'preview' as 'preview' | 'affected', sort })
  const scope = effectScope()
  const table = scope.run(() => useFileTable({ items: preview, view }))!
  return { table, preview, view, scope }
}

/** The body scrolled to its end, as the renderer reports it. */
const atEnd = { scrollHeight: 1000, scrollTop: 600, clientHeight: 400 }
const atTop = { scrollHeight: 8000, scrollTop: 0, clientHeight: 400 }

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('the file table', () => {
  it('loads 450 rows in batches of 200 as the user nears the end', async () => {
    const { table } = setup(rows(450))
    expect(table.displayedRows.value).toHaveLength(200)
    table.scrolled(atTop)
    expect(table.loading.value).toBe(false)

    table.scrolled(atEnd)
    expect(table.loading.value).toBe(true)
    await vi.advanceTimersByTimeAsync(99)
    expect(table.displayedRows.value).toHaveLength(200)
    await vi.advanceTimersByTimeAsync(1)
    expect(table.displayedRows.value).toHaveLength(400)
    expect(table.loading.value).toBe(false)
    table.scrolled(atEnd)
    await vi.advanceTimersByTimeAsync(100)
    expect(table.displayedRows.value).toHaveLength(450)
    table.scrolled(atEnd)
    expect(table.loading.value).toBe(false)
  })

  it('shows only changed rows in the affected mode, from the first batch at the top', async () => {
    const { table, view } = setup(rows(450, (i) => i % 15 === 0))
    table.scrolled(atEnd)
    await vi.advanceTimersByTimeAsync(100)
    view.mode = 'affected'
    await nextTick()
    expect(table.displayedRows.value).toHaveLength(30)
    expect(table.rewinds.value).toBe(1)
    table.scrolled(atEnd)
    expect(table.loading.value).toBe(false)
  })

  it('keeps a further batch below the rows already shown when sorted', async () => {
    const items = rows(450)
    const { table } = setup(items, { prop: 'size', order: 'ascending' })
    const sizes = () => table.displayedRows.value.map((row) => row.size)
    const allSizes = items.map((row) => row.size).sort((a, b) => a - b)
    expect(sizes()).toEqual(allSizes.slice(0, BATCH_SIZE))
    table.scrolled(atEnd)
    await vi.advanceTimersByTimeAsync(100)
    expect(sizes()).toEqual(allSizes.slice(0, 2 * BATCH_SIZE))
  })

  it('keeps the order of the same rows from pass to pass, and sorts again when they change', async () => {
    const items = rows(450)
    const { table, preview } = setup(items, { prop: 'size', order: 'descending' })
    const before = table.displayedRows.value
    // A pass rewrites the new names of the same rows.
    for (const row of items) (row as { newName: string }).newName = `n_${row.name}`
    preview.value = items.slice()
    await nextTick()
    expect(table.displayedRows.value).not.toBe(before)
    expect(table.displayedRows.value).toEqual(before)
    preview.value = items.slice(0, 300).reverse()
    await nextTick()
    const sizes = table.displayedRows.value.map((row) => row.size)
    expect(sizes).toEqual(
      items
        .slice(0, 300)
        .map((row) => row.size)
        .sort((a, b) => b - a)
        .slice(0, BATCH_SIZE),
    )
  })

  it('forgets ticked files when a further batch loads, the rows change or the order changes', async () => {
    const items = rows(450)
    const { table, preview, view } = setup(items)
    const tick = () => items.slice(0, 3).forEach((row) => table.toggleRow(row, true))

    tick()
    expect(table.selectedCount.value).toBe(3)
    expect(table.selectedRows().map((row) => row.name)).toEqual([
      'f000.txt',
      'f001.txt',
      'f002.txt',
    ])
    table.scrolled(atEnd)
    await vi.advanceTimersByTimeAsync(100)
    expect(table.selectedCount.value).toBe(0)

    tick()
    preview.value = items.slice()
    await nextTick()
    expect(table.selectedCount.value).toBe(0)

    tick()
    view.sort = { prop: 'name', order: 'descending' }
    await nextTick()
    expect(table.selectedCount.value).toBe(0)
  })

  it('keeps a ticked file ticked by its key, whatever row object stands for it', () => {
    const items = rows(3)
    const { table } = setup(items)
    table.toggleRow({ ...items[1]! }, true)
    expect(table.isSelected(items[1]!)).toBe(true)
    expect(table.isSelected(items[0]!)).toBe(false)
  })

  it('selects every filtered row with "全选", also the ones the affected mode hides, and loads them all', async () => {
    const items = rows(450, (i) => i < 30)
    const { table, view } = setup(items)
    view.mode = 'affected'
    await nextTick()
    table.selectAll()
    expect(table.selectedRows()).toHaveLength(450)
    expect(table.displayedRows.value.every(table.isSelected)).toBe(true)
    view.mode = 'preview'
    await nextTick()
    table.selectAll()
    expect(table.displayedRows.value).toHaveLength(450)
    table.toggleRow(items[5]!, false)
    expect(table.selectedCount.value).toBe(449)
    table.clearSelection()
    expect(table.selectedRows()).toEqual([])
  })
})

describe('the rows in view, for names written ahead of a pass', () => {
  const bySize: SortConfig = { prop: 'size', order: 'descending' }
  it.each([
    ['unsorted', { prop: '', order: null } as SortConfig, 'preview', true],
    ['sorted by size', bySize, 'preview', true],
    [
      'sorted by the new name',
      { prop: 'newName', order: 'ascending' } as SortConfig,
      'preview',
      false,
    ],
    ['in the affected view', { prop: '', order: null } as SortConfig, 'affected', false],
  ] as const)("%s: the places of the drawn rows among the preview's", (_, sort, mode, placed) => {
    const items = rows(450)
    const { table, view } = setup(items, { ...sort })
    view.mode = mode
    const places = table.placesInView()
    if (!placed) {
      expect(places).toBeNull()
      return
    }
    expect(places?.map((k) => items[k])).toEqual(table.displayedRows.value)
  })

  it('stays right when a new pass keeps the order, and redraws when names are written', async () => {
    const items = rows(300)
    const namesInView = shallowRef(0)
    const preview = shallowRef<readonly PreviewRow[]>(items)
    const view = reactive({
      mode: 'preview' as const,
      sort: { prop: 'size', order: 'ascending' } as SortConfig,
    })
    const table = effectScope().run(() => useFileTable({ items: preview, view, namesInView }))!
    const drawn = table.displayedRows.value
    preview.value = items.slice()
    await nextTick()
    expect(table.placesInView()?.map((k) => preview.value[k])).toEqual(table.displayedRows.value)
    const before = table.displayedRows.value
    namesInView.value++
    expect(table.displayedRows.value).not.toBe(before)
    expect(table.displayedRows.value).toEqual(drawn)
  })
})

describe('sorting the whole shown set', () => {
  // 10,000 files in no order of any column, with repeated sizes and times, a
  // third of them changed, under a few folders.
  let seed = 7
  const random = (below: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed % below
  }
  const many: PreviewRow[] = Array.from({ length: 10_000 }, (_, i) => {
    const name = `DSC_${random(100_000)}_${i}.jpg`
    return {
      name,
      newName: i % 3 === 0 ? `x${random(50_000)}.jpg` : name,
      path: `/photos/${['b', 'a', 'c', 'Ä', 'B'][random(5)]}`,
      size: random(2_000),
      lastModified: 1_600_000_000_000 + random(5_000) * 1000,
    }
  })

  /** The whole array sorted at once: by value, equal values in list order, either direction. */
  function wholeSorted(shown: PreviewRow[], prop: keyof PreviewRow, descending: boolean) {
    return shown
      .map((row, k) => ({ row, k }))
      .sort((a, b) => {
        const left = a.row[prop]
        const right = b.row[prop]
        if (left === right) return a.k - b.k
        return (left < right ? -1 : 1) * (descending ? -1 : 1)
      })
      .map(({ row }) => row)
  }

  const cases = (['name', 'newName', 'path', 'size', 'lastModified'] as const).flatMap((prop) =>
    (['ascending', 'descending'] as const).flatMap((order) =>
      (['preview', 'affected'] as const).map((mode) => ({ prop, order, mode })),
    ),
  )

  it.each(cases)('by $prop $order in the $mode view', async ({ prop, order, mode }) => {
    const { table, view } = setup(many, { prop, order })
    view.mode = mode
    await nextTick()
    const shown = mode === 'affected' ? many.filter((row) => row.newName !== row.name) : many
    const expected = wholeSorted(shown, prop, order === 'descending')

    expect(table.displayedRows.value).toEqual(expected.slice(0, BATCH_SIZE))
    while (table.displayedRows.value.length < shown.length) {
      table.loadMoreRows()
      await vi.advanceTimersByTimeAsync(100)
    }
    expect(table.displayedRows.value).toEqual(expected)
  })
})
