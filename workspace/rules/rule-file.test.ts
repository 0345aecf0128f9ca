import { describe, expect, it } from 'vitest'
import { createDefaultRuleSet, type RuleSet } from '@engine/index'
import type { FilterCondition } from '../types'
import { MAX_RULE_FILE_BYTES, readRuleFileText, writeRuleFileText } from './rule-file'

/** Every rule on, and every field away from its default. */
function everyRuleChanged(): RuleSet {
  const ruleSet = createDefaultRuleSet()
  Object.assign(ruleSet.replace, {
    enabled: true,
    processExt: true,
    ignoreCase: true,
    type: 'reversePositionMN',
    searchText: 'IMG',
    replaceText: '$&-"引号"',
    count: 2.5,
    position: null,
  })
  Object.assign(ruleSet.insert, {
    enabled: true,
    processExt: true,
    type: 'sequence',
    position: 'beforeString',
    charPosition: 4,
    searchString: '_',
    text: '插入',
    sequenceType: 'chineseBig',
    startNumber: 0,
    digits: null,
    prefix: '第',
    suffix: '号',
  })
  Object.assign(ruleSet.sequence, {
    enabled: true,
    processExt: true,
    groupIndex: 2,
    targetLength: 5,
    fillChar: '',
  })
  Object.assign(ruleSet.newName, {
    enabled: true,
    processExt: true,
    template: '<name>_<date.now:YYYY-MM-DD>_<###>',
  })
  Object.assign(ruleSet.regex, {
    enabled: true,
    processExt: true,
    pattern: '(\\d+)\\\\',
    replacement: '$1',
    useGlobal: false,
    ignoreCase: true,
  })
  Object.assign(ruleSet.customJS, {
    enabled: true,
    processExt: true,
    code: 'function rename({ name }) {\n  return name + "\\n"\n}',
  })
  Object.assign(ruleSet.convert, {
    enabled: true,
    processExt: true,
    scriptEnabled: true,
    scriptConversion: 'tw2s',
    customWords: '乾隆=乾隆\n台湾=臺灣',
    pinyinEnabled: true,
    pinyinStyle: 'initials',
    pinyinTone: 'numbers',
    pinyinSeparator: 'underscore',
    pinyinCase: 'capitalized',
    customReadings: '重庆=chong qing',
    widthEnabled: true,
    widthConversion: 'toFull',
    numeralEnabled: true,
    numeralConversion: 'toChinese',
    caseEnabled: true,
    letterCase: 'sentenceCase',
  })
  return ruleSet
}

const everyFilter: FilterCondition[] = [
  { type: 'exclude', field: 'name', condition: 'startsWith', value: 'tmp', ignoreCase: false },
  { type: 'include', field: 'extension', condition: 'equals', value: 'JPG', ignoreCase: true },
  {
    type: 'include',
    field: 'size',
    condition: 'gte',
    value: '',
    ignoreCase: true,
    sizeValue: 1.5,
    sizeUnit: 'GB',
  },
  {
    type: 'exclude',
    field: 'lastModified',
    condition: 'after',
    value: '',
    ignoreCase: true,
    startDate: '2024-01-01 00:00:00',
    endDate: '',
  },
]

describe('rule file', () => {
  it('reads back every rule and filter it wrote', () => {
    const ruleSet = everyRuleChanged()
    const reading = readRuleFileText(writeRuleFileText(ruleSet, everyFilter))
    expect(reading).toEqual({ ok: true, content: { ruleSet, filters: everyFilter } })
  })

  it('writes the same text for the same settings, whatever order the fields were set in', () => {
    const ruleSet = everyRuleChanged()
    const shuffled = JSON.parse(JSON.stringify(ruleSet)) as Record<string, Record<string, unknown>>
    for (const name of Object.keys(shuffled)) {
      shuffled[name] = Object.fromEntries(Object.entries(shuffled[name]!).reverse())
    }
    const text = writeRuleFileText(ruleSet, everyFilter)
    expect(writeRuleFileText(shuffled as unknown as RuleSet, everyFilter)).toBe(text)
    expect(text.startsWith('{\n  "format": "quorrel-rules",\n  "version": 1,\n  "rules": {')).toBe(
      true,
    )
    expect(text.endsWith('}\n')).toBe(true)
  })

  it('gives the fields an older file leaves out their defaults', () => {
    const text = JSON.stringify({
      format: 'quorrel-rules',
      version: 1,
      rules: { insert: { enabled: true, text: 'x' } },
    })
    const expected = createDefaultRuleSet()
    Object.assign(expected.insert, { enabled: true, text: 'x' })
    expect(readRuleFileText(text)).toEqual({
      ok: true,
      content: { ruleSet: expected, filters: [] },
    })
  })

  const file = (change: Record<string, unknown>) =>
    JSON.stringify({ format: 'quorrel-rules', version: 1, rules: {}, filters: [], ...change })
  const nameFilter = { type: 'include', field: 'name', condition: 'contains', value: 'a' }

  it.each([
    { bad: 'an empty file', text: '', reason: '文件是空的' },
    { bad: 'only spaces', text: '  \n', reason: '文件是空的' },
    { bad: 'not JSON', text: '{"format": "quorrel-rules",', reason: '不是 JSON 文件' },
    { bad: 'a JSON array', text: '[]', reason: '不是 Quorrel 规则文件' },
    { bad: 'another format', text: file({ format: 'other' }), reason: '不是 Quorrel 规则文件' },
    {
      bad: 'a newer version',
      text: file({ version: 2 }),
      reason: '文件来自更新的版本（2），本程序只能读取版本 1',
    },
    { bad: 'a version in words', text: file({ version: '1' }), reason: '版本号无效' },
    { bad: 'an unknown top field', text: file({ extra: 1 }), reason: '未知的字段：extra' },
    { bad: 'rules as a list', text: file({ rules: [] }), reason: 'rules 不是对象' },
    { bad: 'an unknown rule', text: file({ rules: { rename: {} } }), reason: '未知的规则：rename' },
    {
      bad: 'an unknown field of a rule',
      text: file({ rules: { regex: { flags: 'g' } } }),
      reason: '规则 regex 没有字段 flags',
    },
    {
      bad: 'a boolean as text',
      text: file({ rules: { replace: { enabled: 'true' } } }),
      reason: 'replace.enabled 的值无效',
    },
    {
      bad: 'a number as text',
      text: file({ rules: { insert: { digits: '3' } } }),
      reason: 'insert.digits 的值无效',
    },
    {
      bad: 'an unknown choice',
      text: file({ rules: { insert: { sequenceType: 'greek' } } }),
      reason: 'insert.sequenceType 的值无效',
    },
    {
      bad: 'an unknown conversion',
      text: file({ rules: { convert: { scriptConversion: 's2jp' } } }),
      reason: 'convert.scriptConversion 的值无效',
    },
    {
      bad: 'a long fill character',
      text: file({ rules: { sequence: { fillChar: '00' } } }),
      reason: 'sequence.fillChar 只能是一个字符',
    },
    { bad: 'filters as an object', text: file({ filters: {} }), reason: 'filters 不是数组' },
    {
      bad: 'a filter on an unknown field',
      text: file({ filters: [{ ...nameFilter, field: 'owner' }] }),
      reason: '第 1 个过滤条件的 field 无效',
    },
    {
      bad: 'a condition of another field',
      text: file({ filters: [{ ...nameFilter, condition: 'gt' }] }),
      reason: '第 1 个过滤条件的 condition 无效',
    },
    {
      bad: 'a negative size',
      text: file({
        filters: [{ ...nameFilter, field: 'size', condition: 'gt', sizeValue: -1, sizeUnit: 'B' }],
      }),
      reason: '第 1 个过滤条件的 sizeValue 无效',
    },
    {
      bad: 'a time in another form',
      text: file({
        filters: [
          { ...nameFilter, field: 'lastModified', condition: 'after', startDate: '2024/01/01' },
        ],
      }),
      reason: '第 1 个过滤条件的 startDate 无效',
    },
    {
      bad: 'two filters on one field',
      text: file({ filters: [nameFilter, { ...nameFilter, type: 'exclude' }] }),
      reason: '同一字段有两个过滤条件：name',
    },
    {
      bad: 'a file over 1 MiB',
      text: file({ rules: { newName: { template: 'x'.repeat(MAX_RULE_FILE_BYTES) } } }),
      reason: '文件大于 1 MiB',
    },
  ])('refuses $bad', ({ text, reason }) => {
    expect(readRuleFileText(text)).toEqual({ ok: false, reason })
  })
})
