import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { effectScope, nextTick, reactive, ref } from 'vue'
import { createDefaultRuleSet, type MediaMetadata } from '@engine/index'
import { useFileStore } from '../list/file-store'
import { usePreview } from './preview'
import { useFileTable, type SortConfig } from '../page/file-table'
import type { FileEntry, FilterCondition } from '../types'

vi.mock('@engine/index', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  RenameEngine: (await import('../test-support/fake-engine')).FakeRenameEngine,
  prepareRenameEngine: vi.fn(async () => {}),
}))

const entry = (name: string, size: number): FileEntry => ({
  name,
  path: '/p',
  size,
  lastModified: 1,
})

// The fake engine's insert rule writes "<index + 1>_" before the name.
const FILES = [entry('a.jpg', 30), entry('b.png', 10), entry('c.jpg', 20), entry('d.jpg', 10)]

const EXCLUDE_PNG: FilterCondition = {
  type: 'exclude',
  field: 'extension',
  condition: 'equals',
  value: 'png',
  ignoreCase: true,
}

function setup(sort: SortConfig, mode: 'preview' | 'affected' = 'preview') {
  const scope = effectScope()
  const ruleSet = reactive(createDefaultRuleSet())
  ruleSet.numberByTableOrder = true
  const filters = ref<FilterCondition[]>([])
  const view = reactive({ mode, sort })
  // Only a.jpg and c.jpg have an artist: the others keep their names under "<artist>_<#>".
  const artists: Record<string, MediaMetadata> = {
    '/p/a.jpg': { artist: 'A' },
    '/p/c.jpg': { artist: 'C' },
  }
  const readMetadata = async (paths: readonly string[]) =>
    paths.map((path) => artists[path] ?? null)
  const page = scope.run(() => {
    const preview = usePreview({ ruleSet, filters, view, readMetadata })
    const table = useFileTable({ items: preview.preview, view })
    return { ...preview, table }
  })!
  const settle = async () => {
    await nextTick()
    await nextTick()
    return page.settledPreview()
  }
  return { ...page, ruleSet, filters, view, settle }
}

/** The table's rows as "序号: new name", the number the table shows beside each. */
const tableRows = (table: ReturnType<typeof useFileTable>) =>
  table.displayedRows.value.map((row, i) => `${i + 1}: ${row.newName}`)

describe('numbering in the table order', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    useFileStore().addFiles(FILES)
  })

  it.each([
    {
      case: 'by size, equal sizes in list order',
      sort: { prop: 'size', order: 'ascending' },
      filters: [],
      shown: ['1: 1_b.png', '2: 2_d.jpg', '3: 3_c.jpg', '4: 4_a.jpg'],
    },
    {
      case: 'by name descending',
      sort: { prop: 'name', order: 'descending' },
      filters: [],
      shown: ['1: 1_d.jpg', '2: 2_c.jpg', '3: 3_b.png', '4: 4_a.jpg'],
    },
    {
      case: 'by size with a file filtered out',
      sort: { prop: 'size', order: 'ascending' },
      filters: [EXCLUDE_PNG],
      shown: ['1: 1_d.jpg', '2: 2_c.jpg', '3: 3_a.jpg'],
    },
    {
      case: 'unsorted: list order',
      sort: { prop: '', order: null },
      filters: [],
      shown: ['1: 1_a.jpg', '2: 2_b.png', '3: 3_c.jpg', '4: 4_d.jpg'],
    },
  ] as const)('$case: the numbers agree with the table', async ({ sort, filters, shown }) => {
    const page = setup({ ...sort })
    page.ruleSet.insert.enabled = true
    page.filters.value.push(...filters)
    await page.settle()
    expect(tableRows(page.table)).toEqual(shown)
  })

  it('renumbers when the sort changes, and follows the list again once switched off', async () => {
    const page = setup({ prop: 'size', order: 'ascending' })
    page.ruleSet.insert.enabled = true
    await page.settle()
    page.view.sort = { prop: 'size', order: 'descending' }
    await page.settle()
    // Equal sizes keep list order in either direction.
    expect(tableRows(page.table)).toEqual(['1: 1_a.jpg', '2: 2_c.jpg', '3: 3_b.png', '4: 4_d.jpg'])

    page.ruleSet.numberByTableOrder = false
    await page.settle()
    expect(page.preview.value.map((row) => row.newName)).toEqual([
      '1_a.jpg',
      '2_b.png',
      '3_c.jpg',
      '4_d.jpg',
    ])
  })

  it('in the affected view numbers only the files that change, in the sort', async () => {
    const page = setup({ prop: 'size', order: 'ascending' }, 'affected')
    page.ruleSet.newName.enabled = true
    page.ruleSet.newName.template = '<artist>_<#>'
    await page.settle()
    // b and d (the smallest) lack an artist and keep their names, so c (20) is
    // the first changed file and a (30) the second.
    expect(tableRows(page.table)).toEqual(['1: C_1.jpg', '2: A_2.jpg'])
  })

  it('sorted by new name, numbers in list order', async () => {
    const page = setup({ prop: 'newName', order: 'descending' })
    page.ruleSet.insert.enabled = true
    await page.settle()
    expect(page.preview.value.map((row) => row.newName)).toEqual([
      '1_a.jpg',
      '2_b.png',
      '3_c.jpg',
      '4_d.jpg',
    ])
  })
})
