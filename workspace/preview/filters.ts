// Include and exclude filters that narrow the file list before the rules see
// it: one per field, built in the filter row and shown as tags.

import { getCurrentScope, onScopeDispose, reactive, ref, watch } from 'vue'
import { toast } from '../page/toast'
import type {
  FileEntry,
  FilterCondition,
  FilterConditionKind,
  FilterField,
  SizeUnit,
} from '../types'

export const FIELD_LABELS: Record<FilterField, string> = {
  name: '文件名',
  extension: '后缀名',
  size: '大小',
  lastModified: '修改时间',
}

/** How the refusal of a second filter on one field names the field. */
const DUPLICATE_FIELD_NAMES: Record<FilterField, string> = {
  name: '文件名',
  extension: '后缀名',
  size: '文件大小',
  lastModified: '修改时间',
}

export const CONDITION_TAG_LABELS: Record<FilterConditionKind, string> = {
  contains: '包含',
  notContains: '不包含',
  startsWith: '开头是',
  endsWith: '结尾是',
  equals: '等于',
  gt: '大于',
  gte: '大于等于',
  lt: '小于',
  lte: '小于等于',
  between: '介于',
  after: '晚于',
  before: '早于',
}

export const SIZE_UNIT_FACTORS: Record<SizeUnit, number> = {
  B: 1,
  KB: 1024,
  MB: 1048576,
  GB: 1073741824,
  TB: 1099511627776,
}

export function createPendingFilter(): FilterCondition {
  return {
    type: 'include',
    field: 'name',
    condition: 'contains',
    value: '',
    ignoreCase: true,
    startDate: '',
    endDate: '',
    sizeValue: 0,
    sizeUnit: 'MB',
  }
}

/** The condition a freshly chosen field starts with. */
export function defaultConditionFor(field: FilterField): FilterConditionKind {
  if (field === 'size') return 'gt'
  if (field === 'lastModified') return 'between'
  return 'contains'
}

/** Base name: before the last "."; the whole name when there is none or it is the first character. */
function baseNameOf(name: string): string {
  const dot = name.lastIndexOf('.')
  return dot > 0 ? name.slice(0, dot) : name
}

/** Extension without its dot; empty when the name has no ".". */
function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.')
  return dot === -1 ? '' : name.slice(dot + 1)
}

function matchesText(text: string, condition: FilterCondition): boolean {
  const foldCase = condition.ignoreCase !== false
  const subject = foldCase ? text.toLowerCase() : text
  const value = foldCase ? condition.value.toLowerCase() : condition.value
  switch (condition.condition) {
    case 'contains':
      return subject.includes(value)
    case 'notContains':
      return !subject.includes(value)
    case 'startsWith':
      return subject.startsWith(value)
    case 'endsWith':
      return subject.endsWith(value)
    case 'equals':
      return subject === value
    default:
      return true
  }
}

function matchesSize(size: number, condition: FilterCondition): boolean {
  const factor = SIZE_UNIT_FACTORS[condition.sizeUnit as SizeUnit] ?? 1
  const threshold = (condition.sizeValue ?? 0) * factor
  switch (condition.condition) {
    case 'gt':
      return size > threshold
    case 'gte':
      return size >= threshold
    case 'lt':
      return size < threshold
    case 'lte':
      return size <= threshold
    case 'equals':
      return size === threshold
    default:
      return true
  }
}

const LOCAL_TIME = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})$/

/** Reads "YYYY-MM-DD HH:mm:ss" as a local time; undefined when empty or unreadable. */
export function parseLocalTime(text: string | null | undefined): number | undefined {
  const parts = text ? LOCAL_TIME.exec(text) : null
  if (!parts) return undefined
  const [year, month, day, hours, minutes, seconds] = parts.slice(1).map(Number) as number[]
  return new Date(year as number, (month as number) - 1, day, hours, minutes, seconds).getTime()
}

function matchesTime(time: number, condition: FilterCondition): boolean {
  const start = parseLocalTime(condition.startDate)
  const end = parseLocalTime(condition.endDate)
  switch (condition.condition) {
    case 'between':
      return (start === undefined || time >= start) && (end === undefined || time <= end)
    case 'after':
      return start === undefined || time >= start
    case 'before':
      return end === undefined || time <= end
    default:
      return true
  }
}

/** Whether the entry matches the condition, before its include or exclude type is applied. */
export function matchesFilter(entry: FileEntry, condition: FilterCondition): boolean {
  switch (condition.field) {
    case 'name':
      return matchesText(baseNameOf(entry.name), condition)
    case 'extension':
      return matchesText(extensionOf(entry.name), condition)
    case 'size':
      return matchesSize(entry.size, condition)
    case 'lastModified':
      return matchesTime(entry.lastModified, condition)
    default:
      return true
  }
}

/** Whether the entry passes every filter of the list. */
export function passesFilters(entry: FileEntry, filters: readonly FilterCondition[]): boolean {
  for (const filter of filters) {
    if (matchesFilter(entry, filter) !== (filter.type === 'include')) return false
  }
  return true
}

/** The text of a filter's tag, such as "大小 大于 10MB". */
export function filterTagText(condition: FilterCondition): string {
  const field = FIELD_LABELS[condition.field] ?? condition.field
  const label = CONDITION_TAG_LABELS[condition.condition] ?? condition.condition
  let value: string
  if (condition.field === 'size') {
    value = `${condition.sizeValue ?? 0}${condition.sizeUnit ?? ''}`
  } else if (condition.field === 'lastModified') {
    if (condition.condition === 'between') value = `${condition.startDate} 至 ${condition.endDate}`
    else if (condition.condition === 'after') value = condition.startDate ?? ''
    else if (condition.condition === 'before') value = condition.endDate ?? ''
    else value = ''
  } else {
    value = condition.value
  }
  return `${field} ${label} ${value}`
}

const isEmptyNumber = (value: unknown) =>
  value === null || value === undefined || (typeof value === 'number' && Number.isNaN(value))

/** The page's filters: the pending one of the filter row and the active list. */
export function useFilters() {
  const pending = reactive<FilterCondition>(createPendingFilter())
  const filters = ref<FilterCondition[]>([])

  const stopFieldWatch = watch(
    () => pending.field,
    (field) => {
      pending.condition = defaultConditionFor(field)
    },
    { flush: 'sync' },
  )
  if (getCurrentScope()) onScopeDispose(stopFieldWatch)

  function resetPending(): void {
    Object.assign(pending, createPendingFilter())
  }

  function addFilter(): void {
    const { field } = pending
    if (field === 'size' && isEmptyNumber(pending.sizeValue)) {
      toast.warning('请输入文件大小值')
      return
    }
    if (field === 'lastModified') {
      const hasStart = Boolean(pending.startDate)
      const hasEnd = Boolean(pending.endDate)
      if (!hasStart && !hasEnd) {
        toast.warning('请至少选择一个时间')
        return
      }
      pending.condition = hasStart && hasEnd ? 'between' : hasStart ? 'after' : 'before'
    }
    if ((field === 'name' || field === 'extension') && !pending.value) {
      toast.warning('请输入过滤条件的值')
      return
    }
    if (filters.value.some((filter) => filter.field === field)) {
      toast.warning(`已存在${DUPLICATE_FIELD_NAMES[field]}的过滤条件，请先删除原有条件`)
      return
    }

    const added: FilterCondition = {
      type: pending.type,
      field,
      condition: pending.condition,
      value: pending.value,
      ignoreCase: pending.ignoreCase,
    }
    if (field === 'size') {
      added.sizeValue = pending.sizeValue
      added.sizeUnit = pending.sizeUnit
    } else if (field === 'lastModified') {
      added.startDate = pending.startDate
      added.endDate = pending.endDate
    }
    filters.value.push(added)
    resetPending()
    toast.success('添加过滤条件成功')
  }

  function removeFilter(position: number): void {
    filters.value.splice(position, 1)
  }

  function clearFilters(): void {
    filters.value = []
    resetPending()
    toast.success('已清除所有过滤规则')
  }

  return { pending, filters, addFilter, removeFilter, clearFilters }
}
