import { describe, expect, it } from 'vitest'
import { createDefaultRuleSet, RenameEngine, type InsertRule } from './index'

function insertEngine(fields: Partial<InsertRule>): RenameEngine {
  const rules = createDefaultRuleSet()
  Object.assign(rules.insert, { enabled: true }, fields)
  return new RenameEngine(rules)
}

describe('insert rule positions', () => {
  it.each([
    { fields: { position: 'start', text: 'p_' }, name: 'abcd.txt', expected: 'p_abcd.txt' },
    { fields: { position: 'end', text: '_x' }, name: 'a.txt', expected: 'a_x.txt' },
    {
      fields: { position: 'end', text: '_x', processExt: true },
      name: 'a.txt',
      expected: 'a.txt_x',
    },
    { fields: { position: 'end', text: '_x' }, name: 'README', expected: 'README_x' },
    {
      fields: { position: 'afterN', charPosition: 2, text: 'P' },
      name: 'abcd.txt',
      expected: 'abPcd.txt',
    },
    {
      fields: { position: 'afterN', charPosition: 9, text: 'P' },
      name: 'abcd.txt',
      expected: 'abcdP.txt',
    },
    {
      fields: { position: 'afterN', charPosition: null, text: 'P' },
      name: 'abcd.txt',
      expected: 'Pabcd.txt',
    },
    {
      fields: { position: 'beforeN', charPosition: 1, text: 'P' },
      name: 'abcd.txt',
      expected: 'abcPd.txt',
    },
    {
      fields: { position: 'beforeN', charPosition: 9, text: 'P' },
      name: 'abcd.txt',
      expected: 'Pabcd.txt',
    },
    {
      fields: { position: 'afterString', searchString: 'b', text: 'P' },
      name: 'abcb.txt',
      expected: 'abPcb.txt',
    },
    {
      fields: { position: 'beforeString', searchString: 'b', text: 'P' },
      name: 'abcb.txt',
      expected: 'aPbcb.txt',
    },
    {
      fields: { position: 'afterString', searchString: 'AB', text: 'P' },
      name: 'xaby',
      expected: 'xaby',
    },
    {
      fields: { position: 'afterString', searchString: '', text: 'P' },
      name: 'ab.txt',
      expected: 'Pab.txt',
    },
    {
      fields: { position: 'beforeString', searchString: '', text: 'P' },
      name: 'ab.txt',
      expected: 'Pab.txt',
    },
    {
      fields: { position: 'elsewhere' as InsertRule['position'], text: 'P' },
      name: 'ab.txt',
      expected: 'ab.txt',
    },
    // The search never reaches the extension unless processExt is on.
    {
      fields: { position: 'beforeString', searchString: '.', text: 'P' },
      name: 'ab.txt',
      expected: 'ab.txt',
    },
    {
      fields: { position: 'beforeString', searchString: '.', text: 'P', processExt: true },
      name: 'ab.txt',
      expected: 'abP.txt',
    },
  ] as Array<{ fields: Partial<InsertRule>; name: string; expected: string }>)(
    '$fields.position with $fields.text on $name gives $expected',
    ({ fields, name, expected }) => {
      expect(insertEngine(fields).processInsert(name, 0)).toBe(expected)
    },
  )

  it('leaves a name without the search text alone, even for a running number', () => {
    const engine = insertEngine({ type: 'sequence', position: 'afterString', searchString: 'zz' })
    expect(engine.processInsert('abc.txt', 4)).toBe('abc.txt')
  })
})

describe('insert rule running numbers', () => {
  it('numbers the files from startNumber in list order', () => {
    const engine = insertEngine({ type: 'sequence', startNumber: 1, digits: 3, suffix: '_' })
    const names = ['a.jpg', 'b.jpg', 'c.jpg'].map((name, index) =>
      engine.processFileName(name, index, 1),
    )
    expect(names).toEqual(['001_a.jpg', '002_b.jpg', '003_c.jpg'])
  })

  it.each([
    { sequenceType: 'arabic', startNumber: 0, index: 0, expected: '<000>' },
    { sequenceType: 'arabic', startNumber: 7, index: 0, expected: '<007>' },
    { sequenceType: 'arabic', startNumber: 1234, index: 0, expected: '<1234>' },
    { sequenceType: 'arabic', startNumber: 5, index: 0, digits: null, expected: '<5>' },
    { sequenceType: 'chineseSmall', startNumber: 0, index: 0, expected: '<零>' },
    { sequenceType: 'chineseSmall', startNumber: 1, index: 9, expected: '<十>' },
    { sequenceType: 'chineseBig', startNumber: 1, index: 9, expected: '<壹拾>' },
    { sequenceType: 'englishLower', startNumber: 0, index: 0, expected: '<>' },
    { sequenceType: 'englishLower', startNumber: 0, index: 1, expected: '<a>' },
    { sequenceType: 'englishUpper', startNumber: 27, index: 0, expected: '<AA>' },
    { sequenceType: 'englishLower', startNumber: 703, index: 0, expected: '<aaa>' },
    { sequenceType: 'roman', startNumber: 0, index: 0, expected: '<>' },
    { sequenceType: 'roman', startNumber: 0, index: 1, expected: '<I>' },
    { sequenceType: 'roman', startNumber: 3999, index: 0, expected: '<MMMCMXCIX>' },
    { sequenceType: 'roman', startNumber: 100_000_000, index: 1, expected: '<数字过大>' },
    { sequenceType: 'chineseSmall', startNumber: 1e16, index: 0, expected: '<数字过大>' },
    { sequenceType: 'other', startNumber: 5, index: 0, expected: '<5>' },
    // An emptied start number counts as 0.
    { sequenceType: 'arabic', startNumber: null, index: 2, expected: '<002>' },
  ] as Array<Partial<InsertRule> & { index: number; expected: string }>)(
    '$sequenceType from $startNumber, file $index: $expected',
    ({ index, expected, ...fields }) => {
      const engine = insertEngine({ type: 'sequence', prefix: '<', suffix: '>', ...fields })
      expect(engine.processInsert('.', index)).toBe(expected + '.')
    },
  )
})
