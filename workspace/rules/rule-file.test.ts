import { describe, expect, it } from 'vitest'
import { createDefaultRuleSet, type RuleSet } from '@engine/index'
import type { FilterCondition } from '../types'
import {
  MAX_RULE_FILE_BYTES,
  RULE_FIELD_CHOICES,
  readRuleFileText,
  writeRuleFileText,
} from './rule-file'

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
    repairEnabled: true,
    repairEncoding: 'big5',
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

/**
 * Every switch and field of every rule, each moved away from its default on
 * its own: a field the file drops or does not read back shows as the default.
 */
function oneFieldChanged(): { field: string; ruleSet: RuleSet }[] {
  const changed = (value: unknown): unknown => {
    if (typeof value === 'boolean') return !value
    if (typeof value === 'number') return value + 2
    return value === 'x' ? 'y' : 'x'
  }
  const defaults = createDefaultRuleSet() as unknown as Record<string, unknown>
  return Object.keys(defaults).flatMap((name) => {
    const rule = defaults[name]
    if (typeof rule !== 'object' || rule === null) {
      const ruleSet = createDefaultRuleSet() as unknown as Record<string, unknown>
      ruleSet[name] = changed(rule)
      return [{ field: name, ruleSet: ruleSet as unknown as RuleSet }]
    }
    return Object.keys(rule).flatMap((field) => {
      const ruleSet = createDefaultRuleSet() as unknown as Record<string, Record<string, unknown>>
      const before = ruleSet[name]![field]
      const choices = RULE_FIELD_CHOICES[name as keyof RuleSet]?.[field]
      // A field of a few words takes each other word in turn.
      const values = choices ? choices.filter((word) => word !== before) : [changed(before)]
      return values.map((value) => {
        const each = createDefaultRuleSet() as unknown as Record<string, Record<string, unknown>>
        each[name]![field] = value
        return { field: `${name}.${field} = ${String(value)}`, ruleSet: each as unknown as RuleSet }
      })
    })
  })
}

describe('rule file', () => {
  it('reads back every rule and filter it wrote', () => {
    const ruleSet = everyRuleChanged()
    const reading = readRuleFileText(writeRuleFileText(ruleSet, everyFilter))
    expect(reading).toEqual({ ok: true, content: { ruleSet, filters: everyFilter } })
  })

  it.each(oneFieldChanged())('keeps $field', ({ ruleSet }) => {
    const reading = readRuleFileText(writeRuleFileText(ruleSet, []))
    expect(reading).toEqual({ ok: true, content: { ruleSet, filters: [] } })
  })

  it('reads a 字符转换 of a build before 修复乱码 with the repair off', () => {
    const text = JSON.stringify({
      format: 'quorrel-rules',
      version: 1,
      rules: { convert: { enabled: true, scriptEnabled: true, scriptConversion: 't2s' } },
    })
    const reading = readRuleFileText(text)
    expect(reading.ok && reading.content.ruleSet.convert).toMatchObject({
      enabled: true,
      scriptEnabled: true,
      repairEnabled: false,
      repairEncoding: 'auto',
    })
  })

  it('writes "按表格顺序编号" as a boolean', () => {
    const ruleSet = createDefaultRuleSet()
    ruleSet.numberByTableOrder = true
    const file = JSON.parse(writeRuleFileText(ruleSet, [])) as { rules: Record<string, unknown> }
    expect(file.rules.numberByTableOrder).toBe(true)
  })

  it('reads the empty object that files of earlier builds hold for "按表格顺序编号" as off', () => {
    const text = JSON.stringify({
      format: 'quorrel-rules',
      version: 1,
      rules: { numberByTableOrder: {}, insert: { enabled: true } },
    })
    const reading = readRuleFileText(text)
    expect(reading.ok && reading.content.ruleSet.numberByTableOrder).toBe(false)
    expect(reading.ok && reading.content.ruleSet.insert.enabled).toBe(true)
  })

  it('writes the same text for the same settings, whatever order the fields were set in', () => {
    const ruleSet = everyRuleChanged()
    const shuffled = JSON.parse(JSON.stringify(ruleSet)) as Record<string, Record<string, unknown>>
    for (const name of Object.keys(shuffled)) {
      if (typeof shuffled[name] !== 'object') continue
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
    { bad: 'not JSON', text: 'format = quorrel-rules', reason: '不是 JSON 文件' },
    { bad: 'a file cut short', text: '{"format": "quorrel-rules",', reason: '文件不完整或已损坏' },
    {
      bad: 'a file cut inside a text',
      text: file({ rules: { newName: { template: '<name>_<#>' } } }).slice(0, 80),
      reason: '文件不完整或已损坏',
    },
    { bad: 'a JSON array', text: '[]', reason: '不是 Quorrel 规则文件' },
    { bad: 'another format', text: file({ format: 'other' }), reason: '不是 Quorrel 规则文件' },
    {
      bad: 'a newer version',
      text: file({ version: 2 }),
      reason: '文件来自更新版本的 Quorrel（规则文件版本 2），请更新本程序后再载入',
    },
    // JSON.parse makes "__proto__" an own field; an inherited one must never count as known.
    {
      bad: 'a nested __proto__ as a rule',
      text: '{"format":"quorrel-rules","version":1,"rules":{"__proto__":{"__proto__":{}}},"filters":[]}',
      reason: '未知的规则：__proto__',
    },
    {
      bad: 'a __proto__ field of a rule',
      text: '{"format":"quorrel-rules","version":1,"rules":{"insert":{"__proto__":{"x":1},"x":2}}}',
      reason: '规则 insert 没有字段 __proto__',
    },
    ...['constructor', 'prototype', 'toString', 'hasOwnProperty'].map((key) => ({
      bad: `a rule named ${key}`,
      text: file({ rules: { [key]: {} } }),
      reason: `未知的规则：${key}`,
    })),
    ...['constructor', 'prototype', 'valueOf'].map((key) => ({
      bad: `a field of a rule named ${key}`,
      text: file({ rules: { regex: { [key]: 1 } } }),
      reason: `规则 regex 没有字段 ${key}`,
    })),
    {
      bad: 'a top field named __proto__',
      text: '{"format":"quorrel-rules","version":1,"__proto__":{"rules":{}}}',
      reason: '未知的字段：__proto__',
    },
    {
      bad: 'a filter on the field constructor',
      text: file({ filters: [{ ...nameFilter, field: 'constructor' }] }),
      reason: '第 1 个过滤条件的 field 无效',
    },
    {
      bad: 'a filter with a __proto__ key',
      text: '{"format":"quorrel-rules","version":1,"filters":[{"__proto__":{"value":"a"},"type":"include","field":"name","condition":"contains"}]}',
      reason: '第 1 个过滤条件的 __proto__ 无效',
    },
    {
      bad: '"按表格顺序编号" as text',
      text: file({ rules: { numberByTableOrder: 'true' } }),
      reason: 'numberByTableOrder 的值无效',
    },
    {
      bad: '"按表格顺序编号" as an object with fields',
      text: file({ rules: { numberByTableOrder: { on: true } } }),
      reason: 'numberByTableOrder 的值无效',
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
