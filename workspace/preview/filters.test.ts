import { beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { toast } from '../page/toast'
import { filterTagText, matchesFilter, parseLocalTime, passesFilters, useFilters } from './filters'
import type { FileEntry, FilterCondition } from '../types'

vi.mock('../page/toast', () => ({
  toast: { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() },
  confirmWarning: vi.fn(),
}))

beforeEach(() => vi.clearAllMocks())

const file = (name: string, size = 0, lastModified = 0): FileEntry => ({
  name,
  path: '/p',
  size,
  lastModified,
})

const filter = (fields: Partial<FilterCondition>): FilterCondition => ({
  type: 'include',
  field: 'name',
  condition: 'contains',
  value: '',
  ...fields,
})

const at = (local: string) => parseLocalTime(local) as number

describe('matchesFilter', () => {
  it.each([
    // field "name" compares the base name
    ['img_001.jpg', filter({ value: 'IMG' }), true],
    ['photo.IMG', filter({ value: 'IMG' }), false],
    ['README', filter({ condition: 'equals', value: 'readme' }), true],
    ['.gitignore', filter({ condition: 'equals', value: '.gitignore' }), true],
    ['a.b.c', filter({ condition: 'endsWith', value: '.b' }), true],
    ['abc.txt', filter({ condition: 'startsWith', value: 'AB', ignoreCase: false }), false],
    ['abc.txt', filter({ condition: 'notContains', value: 'x' }), true],
    // field "extension" compares what follows the last dot
    [
      'a.JPG',
      filter({ field: 'extension', condition: 'equals', value: 'jpg', ignoreCase: false }),
      false,
    ],
    [
      'a.JPG',
      filter({ field: 'extension', condition: 'equals', value: 'jpg', ignoreCase: true }),
      true,
    ],
    ['a.JPG', filter({ field: 'extension', condition: 'equals', value: 'jpg' }), true],
    ['README', filter({ field: 'extension', condition: 'equals', value: '' }), true],
    ['.gitignore', filter({ field: 'extension', condition: 'equals', value: 'gitignore' }), true],
    ['Straße.TXT', filter({ condition: 'equals', value: 'STRASSE' }), false],
  ])('%s against %o gives %s', (name, condition, expected) => {
    expect(matchesFilter(file(name), condition)).toBe(expected)
  })

  it.each([
    [1048575, 'gte', 1, 'MB', false],
    [1048576, 'gte', 1, 'MB', true],
    [0, 'equals', 0, 'B', true],
    [1, 'equals', 0, 'B', false],
    [1536, 'gt', 1.5, 'KB', false],
    [1537, 'gt', 1.5, 'KB', true],
    [100, 'lt', 100, 'B', false],
    [100, 'lte', 100, 'B', true],
    [5, 'gt', 4, 'PB', true], // an unknown unit counts as bytes
  ] as const)('size %d %s %d %s gives %s', (size, condition, sizeValue, sizeUnit, expected) => {
    const sizeFilter = filter({
      field: 'size',
      condition,
      sizeValue,
      sizeUnit: sizeUnit as FilterCondition['sizeUnit'],
    })
    expect(matchesFilter(file('f', size), sizeFilter)).toBe(expected)
  })

  it.each([
    ['after', '2024-01-01 00:00:00', '', at('2024-01-01 00:00:00'), true],
    ['after', '2024-01-01 00:00:00', '', at('2024-01-01 00:00:00') - 1, false],
    ['before', '', '2024-01-31 23:59:59', at('2024-01-31 23:59:59'), true],
    ['before', '', '2024-01-31 23:59:59', at('2024-01-31 23:59:59') + 500, false],
    ['between', '2024-01-01 00:00:00', '2024-01-31 23:59:59', at('2024-01-15 12:00:00'), true],
    ['between', '2024-01-01 00:00:00', '2024-01-31 23:59:59', at('2024-02-01 00:00:00'), false],
  ] as const)('time %s %s..%s', (condition, startDate, endDate, time, expected) => {
    const timeFilter = filter({ field: 'lastModified', condition, startDate, endDate })
    expect(matchesFilter(file('f', 0, time), timeFilter)).toBe(expected)
  })

  it('needs an include filter matched and an exclude filter missed', () => {
    const both = [
      filter({ type: 'include', value: 'img' }),
      filter({ type: 'exclude', field: 'extension', condition: 'equals', value: 'png' }),
    ]
    expect(passesFilters(file('img1.jpg'), both)).toBe(true)
    expect(passesFilters(file('img2.png'), both)).toBe(false)
    expect(passesFilters(file('doc.jpg'), both)).toBe(false)
  })
})

describe('filterTagText', () => {
  it.each([
    [filter({ value: 'IMG' }), '文件名 包含 IMG'],
    [
      filter({ type: 'exclude', field: 'extension', condition: 'startsWith', value: 'j' }),
      '后缀名 开头是 j',
    ],
    [
      filter({ field: 'size', condition: 'gte', sizeValue: 10, sizeUnit: 'MB' }),
      '大小 大于等于 10MB',
    ],
    [filter({ field: 'size', condition: 'lt', sizeValue: 1.5, sizeUnit: 'GB' }), '大小 小于 1.5GB'],
    [
      filter({ field: 'lastModified', condition: 'after', startDate: '2024-01-01 00:00:00' }),
      '修改时间 晚于 2024-01-01 00:00:00',
    ],
    [
      filter({ field: 'lastModified', condition: 'before', endDate: '2024-01-31 23:59:59' }),
      '修改时间 早于 2024-01-31 23:59:59',
    ],
    [
      filter({ field: 'lastModified', condition: 'between', startDate: 'A', endDate: 'B' }),
      '修改时间 介于 A 至 B',
    ],
  ])('%o reads %s', (condition, text) => {
    expect(filterTagText(condition)).toBe(text)
  })
})

describe('useFilters', () => {
  it('sets the condition that suits a newly chosen field', () => {
    const { pending } = useFilters()
    pending.value = 'kept'
    pending.field = 'size'
    expect(pending.condition).toBe('gt')
    pending.field = 'lastModified'
    expect(pending.condition).toBe('between')
    pending.field = 'extension'
    expect(pending.condition).toBe('contains')
    expect(pending.value).toBe('kept')
  })

  it.each([
    [{ field: 'name', value: '' }, '请输入过滤条件的值'],
    [{ field: 'extension', value: '' }, '请输入过滤条件的值'],
    [{ field: 'size', sizeValue: null }, '请输入文件大小值'],
    [{ field: 'lastModified', startDate: null, endDate: '' }, '请至少选择一个时间'],
  ] as const)('refuses %o', (fields, message) => {
    const { pending, filters, addFilter } = useFilters()
    Object.assign(pending, fields)
    addFilter()
    expect(toast.warning).toHaveBeenCalledWith(message)
    expect(filters.value).toEqual([])
  })

  it('stores only the fields that belong to the filter and resets the row', () => {
    const { pending, filters, addFilter } = useFilters()
    pending.field = 'size'
    pending.condition = 'lte'
    pending.sizeValue = 2
    pending.sizeUnit = 'KB'
    addFilter()
    pending.field = 'lastModified'
    pending.startDate = '2024-01-01 00:00:00'
    addFilter()
    expect(filters.value).toEqual([
      {
        type: 'include',
        field: 'size',
        condition: 'lte',
        value: '',
        ignoreCase: true,
        sizeValue: 2,
        sizeUnit: 'KB',
      },
      {
        type: 'include',
        field: 'lastModified',
        condition: 'after',
        value: '',
        ignoreCase: true,
        startDate: '2024-01-01 00:00:00',
        endDate: '',
      },
    ])
    expect(pending.field).toBe('name')
    expect(pending.startDate).toBe('')
    expect(toast.success).toHaveBeenCalledWith('添加过滤条件成功')
  })

  it.each([
    ['name', '文件名'],
    ['extension', '后缀名'],
    ['size', '文件大小'],
  ] as const)('refuses a second %s filter even of the other type', (field, label) => {
    const { pending, filters, addFilter } = useFilters()
    pending.field = field
    pending.value = 'x'
    addFilter()
    pending.type = 'exclude'
    pending.field = field
    pending.value = 'typed'
    addFilter()
    expect(toast.warning).toHaveBeenCalledWith(`已存在${label}的过滤条件，请先删除原有条件`)
    expect(filters.value).toHaveLength(1)
    expect(pending.value).toBe('typed')
    expect(pending.type).toBe('exclude')
  })

  it('removes one filter by position and clears them all', async () => {
    const { pending, filters, addFilter, removeFilter, clearFilters } = useFilters()
    for (const field of ['name', 'extension'] as const) {
      pending.field = field
      pending.value = field
      addFilter()
    }
    removeFilter(0)
    expect(filters.value.map((f) => f.field)).toEqual(['extension'])
    pending.value = 'half typed'
    clearFilters()
    await nextTick()
    expect(filters.value).toEqual([])
    expect(pending.value).toBe('')
    expect(toast.success).toHaveBeenLastCalledWith('已清除所有过滤规则')
  })
})
