// A rule set kept in a file the user owns: the rules' settings and the
// active filters as JSON. Reading checks the whole file before anything of
// it is used, so a bad file changes nothing on the page.

import { createDefaultRuleSet, type RuleSet } from '@engine/index'
import type { FilterCondition, FilterConditionKind, FilterField, SizeUnit } from '../types'

export const RULE_FILE_FORMAT = 'quorrel-rules'
export const RULE_FILE_VERSION = 1
export const RULE_FILE_EXTENSION = 'quorrel-rules.json'
export const RULE_FILE_DIALOG_FILTER = { name: 'Quorrel 规则', extensions: [RULE_FILE_EXTENSION] }
/** The host refuses larger files too. */
export const MAX_RULE_FILE_BYTES = 1024 * 1024

export interface RuleFileContent {
  ruleSet: RuleSet
  filters: FilterCondition[]
}

export type RuleFileReading = { ok: true; content: RuleFileContent } | { ok: false; reason: string }

type RuleName = keyof RuleSet

/** The fields that take one of a few words, with those words. */
export const RULE_FIELD_CHOICES: Partial<Record<RuleName, Record<string, readonly string[]>>> = {
  replace: {
    type: [
      'specific',
      'frontN',
      'backN',
      'positionMN',
      'reversePositionMN',
      'afterString',
      'beforeString',
      'afterStringN',
      'beforeStringN',
    ],
  },
  insert: {
    type: ['text', 'sequence'],
    position: ['start', 'end', 'afterN', 'beforeN', 'afterString', 'beforeString'],
    sequenceType: ['arabic', 'chineseSmall', 'chineseBig', 'englishLower', 'englishUpper', 'roman'],
  },
  convert: {
    repairEncoding: ['auto', 'gb18030', 'big5', 'shiftJis', 'eucKr', 'windows1252'],
    scriptConversion: ['s2t', 's2tw', 's2twp', 's2hk', 't2s', 'tw2s', 'hk2s'],
    pinyinStyle: ['full', 'initials'],
    pinyinTone: ['none', 'marks', 'numbers'],
    pinyinSeparator: ['none', 'space', 'hyphen', 'underscore'],
    pinyinCase: ['lower', 'capitalized', 'upper'],
    widthConversion: ['toHalf', 'toFull'],
    numeralConversion: ['toArabic', 'toChinese'],
    letterCase: ['lower', 'upper', 'titleCase', 'sentenceCase'],
  },
}

const CONDITIONS: Record<FilterField, readonly FilterConditionKind[]> = {
  name: ['contains', 'notContains', 'startsWith', 'endsWith', 'equals'],
  extension: ['contains', 'notContains', 'startsWith', 'endsWith', 'equals'],
  size: ['gt', 'gte', 'lt', 'lte', 'equals'],
  lastModified: ['between', 'after', 'before'],
}
const SIZE_UNITS: readonly SizeUnit[] = ['B', 'KB', 'MB', 'GB', 'TB']
const LOCAL_TIME = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/

/** The filter's keys in the order they are written, per field. */
function filterKeys(field: FilterField): (keyof FilterCondition)[] {
  const common: (keyof FilterCondition)[] = ['type', 'field', 'condition', 'value', 'ignoreCase']
  if (field === 'size') return [...common, 'sizeValue', 'sizeUnit']
  if (field === 'lastModified') return [...common, 'startDate', 'endDate']
  return common
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value)

/** The file's text: keys always in one order, two-space indents, a final newline. */
export function writeRuleFileText(ruleSet: RuleSet, filters: readonly FilterCondition[]): string {
  const defaults = createDefaultRuleSet()
  const rules: Record<string, unknown> = {}
  for (const name of Object.keys(defaults) as RuleName[]) {
    const fields = defaults[name]
    // A switch of the whole set (numberByTableOrder) is written as its value.
    if (!isRecord(fields)) {
      rules[name] = ruleSet[name] ?? fields
      continue
    }
    const rule: Record<string, unknown> = {}
    for (const field of Object.keys(fields)) {
      rule[field] = (ruleSet[name] as unknown as Record<string, unknown>)[field] ?? null
    }
    rules[name] = rule
  }
  const storedFilters = filters.map((filter) => {
    const stored: Record<string, unknown> = {}
    for (const key of filterKeys(filter.field)) stored[key] = filter[key] ?? null
    if (stored.ignoreCase === null) stored.ignoreCase = true
    return stored
  })
  const file = {
    format: RULE_FILE_FORMAT,
    version: RULE_FILE_VERSION,
    rules,
    filters: storedFilters,
  }
  return `${JSON.stringify(file, null, 2)}\n`
}

class Refusal extends Error {}

// Names that reach an object's prototype rather than a field of the file.
const PROTOTYPE_KEYS: ReadonlySet<string> = new Set(['__proto__', 'constructor', 'prototype'])

/** Whether `key` names a field of `record` itself; what it inherits never counts. */
const isOwnField = (record: object, key: string): boolean =>
  !PROTOTYPE_KEYS.has(key) && Object.hasOwn(record, key)

/** The value of `record`'s own field `key`, undefined when it has none. */
const ownValue = (record: Record<string, unknown>, key: string): unknown =>
  isOwnField(record, key) ? record[key] : undefined

const utf8Bytes = (text: string): number => new TextEncoder().encode(text).length

function readRule(name: RuleName, stored: unknown): RuleSet[RuleName] {
  const defaults = createDefaultRuleSet()[name]
  if (!isRecord(defaults)) return readSwitch(name, defaults, stored)
  if (!isRecord(stored)) throw new Refusal(`规则 ${name} 不是对象`)
  const rule = defaults as unknown as Record<string, unknown>
  for (const [field, value] of Object.entries(stored)) {
    if (!isOwnField(rule, field)) throw new Refusal(`规则 ${name} 没有字段 ${field}`)
    const wrong = () => new Refusal(`${name}.${field} 的值无效`)
    const choices = RULE_FIELD_CHOICES[name]?.[field]
    const kind = typeof rule[field]
    if (choices) {
      if (typeof value !== 'string' || !choices.includes(value)) throw wrong()
    } else if (kind === 'number') {
      // An emptied number box is kept as null.
      if (value !== null && (typeof value !== 'number' || !Number.isFinite(value))) throw wrong()
    } else if (typeof value !== kind) {
      throw wrong()
    }
    rule[field] = value
  }
  if (name === 'sequence' && [...String(rule.fillChar)].length > 1) {
    throw new Refusal('sequence.fillChar 只能是一个字符')
  }
  return rule as unknown as RuleSet[RuleName]
}

/**
 * A switch of the whole set. Files written before it was kept hold an empty
 * object in its place, which reads as the switch's default.
 */
function readSwitch<Value>(name: RuleName, defaultValue: Value, stored: unknown): Value {
  if (typeof stored === typeof defaultValue) return stored as Value
  if (isRecord(stored) && Object.keys(stored).length === 0) return defaultValue
  throw new Refusal(`${name} 的值无效`)
}

function readRules(stored: unknown): RuleSet {
  const ruleSet = createDefaultRuleSet()
  if (stored === undefined) return ruleSet
  if (!isRecord(stored)) throw new Refusal('rules 不是对象')
  for (const [name, rule] of Object.entries(stored)) {
    if (!isOwnField(ruleSet, name)) throw new Refusal(`未知的规则：${name}`)
    ;(ruleSet as unknown as Record<string, unknown>)[name] = readRule(name as RuleName, rule)
  }
  return ruleSet
}

function readFilter(stored: unknown, position: number): FilterCondition {
  const where = `第 ${position + 1} 个过滤条件`
  if (!isRecord(stored)) throw new Refusal(`${where}不是对象`)
  const wrong = (key: string) => new Refusal(`${where}的 ${key} 无效`)
  const field = ownValue(stored, 'field') as FilterField
  if (typeof field !== 'string' || !isOwnField(CONDITIONS, field)) throw wrong('field')
  const keys = filterKeys(field)
  for (const key of Object.keys(stored)) {
    if (!keys.includes(key as keyof FilterCondition)) throw wrong(key)
  }
  // Every key is now one of the filter's own: plain reads see nothing inherited.
  const { type, condition, value, ignoreCase } = stored
  if (type !== 'include' && type !== 'exclude') throw wrong('type')
  if (!CONDITIONS[field].includes(condition as FilterConditionKind)) throw wrong('condition')
  if (typeof (value ?? '') !== 'string') throw wrong('value')
  if (typeof (ignoreCase ?? true) !== 'boolean') throw wrong('ignoreCase')
  const filter: FilterCondition = {
    type,
    field,
    condition: condition as FilterConditionKind,
    value: (value ?? '') as string,
    ignoreCase: (ignoreCase ?? true) as boolean,
  }
  if (field === 'size') {
    const { sizeValue, sizeUnit } = stored
    if (typeof sizeValue !== 'number' || !Number.isFinite(sizeValue) || sizeValue < 0) {
      throw wrong('sizeValue')
    }
    if (!SIZE_UNITS.includes(sizeUnit as SizeUnit)) throw wrong('sizeUnit')
    Object.assign(filter, { sizeValue, sizeUnit })
  }
  if (field === 'lastModified') {
    const startDate = stored.startDate ?? ''
    const endDate = stored.endDate ?? ''
    for (const [key, date] of [
      ['startDate', startDate],
      ['endDate', endDate],
    ] as const) {
      if (typeof date !== 'string' || (date !== '' && !LOCAL_TIME.test(date))) throw wrong(key)
    }
    if (startDate === '' && endDate === '') throw wrong('startDate')
    Object.assign(filter, { startDate, endDate })
  }
  if ((field === 'name' || field === 'extension') && filter.value === '') throw wrong('value')
  return filter
}

function readFilters(stored: unknown): FilterCondition[] {
  if (stored === undefined) return []
  if (!Array.isArray(stored)) throw new Refusal('filters 不是数组')
  const filters = stored.map(readFilter)
  const fields = new Set<FilterField>()
  for (const filter of filters) {
    if (fields.has(filter.field)) throw new Refusal(`同一字段有两个过滤条件：${filter.field}`)
    fields.add(filter.field)
  }
  return filters
}

function readFile(text: string): RuleFileContent {
  if (utf8Bytes(text) > MAX_RULE_FILE_BYTES) throw new Refusal('文件大于 1 MiB')
  if (text.trim() === '') throw new Refusal('文件是空的')
  let file: unknown
  try {
    file = JSON.parse(text)
  } catch {
    // A file that starts as a rule file's object and stops parsing was cut
    // short or damaged (a copy that did not finish, a disk that failed).
    throw new Refusal(text.trimStart().startsWith('{') ? '文件不完整或已损坏' : '不是 JSON 文件')
  }
  if (!isRecord(file) || file.format !== RULE_FILE_FORMAT) {
    throw new Refusal('不是 Quorrel 规则文件')
  }
  const { version } = file
  if (typeof version !== 'number' || !Number.isInteger(version) || version < 1) {
    throw new Refusal('版本号无效')
  }
  if (version > RULE_FILE_VERSION) {
    throw new Refusal(`文件来自更新版本的 Quorrel（规则文件版本 ${version}），请更新本程序后再载入`)
  }
  for (const key of Object.keys(file)) {
    if (!['format', 'version', 'rules', 'filters'].includes(key)) {
      throw new Refusal(`未知的字段：${key}`)
    }
  }
  return {
    ruleSet: readRules(ownValue(file, 'rules')),
    filters: readFilters(ownValue(file, 'filters')),
  }
}

/** The file's rule set and filters, or why the file cannot be used. */
export function readRuleFileText(text: string): RuleFileReading {
  try {
    return { ok: true, content: readFile(text) }
  } catch (error) {
    if (error instanceof Refusal) return { ok: false, reason: error.message }
    // No file may get past the checks above this way; if one does, it is still refused.
    console.error('rule file:', error)
    return { ok: false, reason: '文件内容无效' }
  }
}
