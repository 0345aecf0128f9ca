import { describe, expect, it } from 'vitest'
import { createDefaultRuleSet, getFileNameParts, RenameEngine, type RuleSet } from './index'

function engineWith(configure: (rules: RuleSet) => void): RenameEngine {
  const rules = createDefaultRuleSet()
  configure(rules)
  return new RenameEngine(rules)
}

describe('getFileNameParts', () => {
  it.each([
    { name: 'a.tar.gz', base: 'a.tar', extension: '.gz' },
    { name: 'README', base: 'README', extension: '' },
    { name: '.profile', base: '', extension: '.profile' },
    { name: 'a.', base: 'a', extension: '.' },
    { name: '', base: '', extension: '' },
  ])('splits $name', ({ name, base, extension }) => {
    expect(getFileNameParts(name)).toEqual({ name: base, extension })
  })
})

describe('pipeline', () => {
  it('gives every name back unchanged with no rule enabled', () => {
    const engine = new RenameEngine(createDefaultRuleSet())
    for (const name of ['a.tar.gz', 'README', '.profile', 'a.', 'IMG5.jpg']) {
      expect(engine.processFileName(name, 3, 1_700_000_000_000)).toBe(name)
    }
  })

  it.each([
    { rule: 'replace', name: 'IMG5.jpg', expected: 'IMG5.jpg' },
    { rule: 'insert', name: 'IMG5.jpg', expected: 'IMG5.jpg' },
    { rule: 'regex', name: 'IMG5.jpg', expected: 'IMG5.jpg' },
    { rule: 'customJS', name: 'IMG5.jpg', expected: 'IMG5.jpg' },
    // The two rules whose defaults do change names.
    { rule: 'sequence', name: 'IMG5.jpg', expected: 'IMG05.jpg' },
    { rule: 'newName', name: 'IMG5.jpg', expected: '.jpg' },
  ] as const)('runs $rule at its defaults: $name gives $expected', ({ rule, name, expected }) => {
    const engine = engineWith((rules) => (rules[rule].enabled = true))
    expect(engine.processFileName(name, 0, 1_700_000_000_000)).toBe(expected)
  })

  it('runs the naming template last, on the name that the other rules left', () => {
    const engine = engineWith((rules) => {
      Object.assign(rules.replace, { enabled: true, searchText: 'draft', replaceText: 'final' })
      Object.assign(rules.insert, { enabled: true, position: 'end', text: '7' })
      Object.assign(rules.sequence, { enabled: true, targetLength: 3 })
      Object.assign(rules.regex, { enabled: true, pattern: '^', replacement: 'r_' })
      Object.assign(rules.newName, { enabled: true, template: '[<name>]' })
    })
    // replace: final.txt, insert: final7.txt, pad: final007.txt, regex: r_final007.txt.
    expect(engine.processFileName('draft.txt', 0, 1)).toBe('[r_final007].txt')
  })

  it('lets every rule split the text it receives afresh', () => {
    const engine = engineWith((rules) => {
      // The replace rule turns the last dot into an underscore, so the insert rule sees no
      // extension and puts its text at the very end.
      Object.assign(rules.replace, {
        enabled: true,
        processExt: true,
        searchText: '.',
        replaceText: '_',
      })
      Object.assign(rules.insert, { enabled: true, position: 'end', text: '!' })
    })
    expect(engine.processFileName('a.txt', 0, 1)).toBe('a_txt!')
  })

  it('reads the rule set at every call', () => {
    const rules = createDefaultRuleSet()
    const engine = new RenameEngine(rules)
    Object.assign(rules.replace, { enabled: true, searchText: 'a', replaceText: 'b' })
    expect(engine.processFileName('aa.txt', 0, 1)).toBe('bb.txt')
    rules.replace.searchText = 'b'
    rules.replace.replaceText = 'c'
    expect(engine.processFileName('abab.txt', 0, 1)).toBe('acac.txt')
    rules.replace.ignoreCase = true
    expect(engine.processFileName('aBab.txt', 0, 1)).toBe('acac.txt')
    expect(engine.rules).toBe(rules)
  })

  it('passes a rule failure on to the caller', () => {
    const invalidRegex = engineWith((rules) =>
      Object.assign(rules.regex, { enabled: true, pattern: '(' }),
    )
    expect(() => invalidRegex.processFileName('a.txt', 0, 1)).toThrow(SyntaxError)
    const isoWeek = engineWith((rules) =>
      Object.assign(rules.newName, { enabled: true, template: '<date.modify:W>' }),
    )
    expect(() => isoWeek.processFileName('a.txt', 0, 1)).toThrow(/"W"/)
  })
})

describe('replace rule', () => {
  type ReplaceCase = {
    type: RuleSet['replace']['type']
    name: string
    search?: string
    replace?: string
    count?: number | null
    position?: number | null
    ignoreCase?: boolean
    processExt?: boolean
    expected: string
  }
  const cases: ReplaceCase[] = [
    // specific: plain text, every occurrence, template in the replacement
    { type: 'specific', name: 'a.b.c', search: '.', replace: '_', expected: 'a_b.c' },
    {
      type: 'specific',
      name: 'a.b.c',
      search: '.',
      replace: '_',
      processExt: true,
      expected: 'a_b_c',
    },
    { type: 'specific', name: 'abc', search: '', replace: '-', expected: '-a-b-c-' },
    { type: 'specific', name: 'abab.txt', search: 'b', replace: '$&$&', expected: 'abbabb.txt' },
    { type: 'specific', name: 'abab.txt', search: 'b', replace: '$$', expected: 'a$a$.txt' },
    { type: 'specific', name: 'xay.txt', search: 'a', replace: '[$`]', expected: 'x[x]y.txt' },
    { type: 'specific', name: 'xay.txt', search: 'a', replace: "[$']", expected: 'x[y]y.txt' },
    {
      type: 'specific',
      name: 'xay.txt',
      search: 'a',
      replace: '$1$<g>$',
      expected: 'x$1$<g>$y.txt',
    },
    { type: 'specific', name: 'a+b(c).txt', search: '+b(', replace: '-', expected: 'a-c).txt' },
    {
      type: 'specific',
      name: 'xABCxabc.txt',
      search: 'abc',
      replace: '_',
      ignoreCase: true,
      expected: 'x_x_.txt',
    },
    { type: 'specific', name: 'xABCx.txt', search: 'abc', replace: '_', expected: 'xABCx.txt' },
    // frontN and backN
    { type: 'frontN', name: 'abcdef.txt', count: 2, replace: 'R', expected: 'Rcdef.txt' },
    { type: 'frontN', name: 'abc.txt', count: 10, replace: 'R', expected: 'R.txt' },
    { type: 'backN', name: 'abcdef.txt', count: 2, replace: 'R', expected: 'abcdR.txt' },
    { type: 'backN', name: 'abc.txt', count: 10, replace: 'R', expected: 'R.txt' },
    { type: 'backN', name: 'abc.txt', count: 0, replace: 'R', expected: 'abcR.txt' },
    { type: 'backN', name: 'abc.txt', count: null, replace: 'R', expected: 'abcR.txt' },
    // positionMN and reversePositionMN
    { type: 'positionMN', name: 'abcdef', position: 2, count: 2, replace: 'R', expected: 'abRef' },
    {
      type: 'positionMN',
      name: 'abcdef',
      position: 10,
      count: 2,
      replace: 'R',
      expected: 'abcdefR',
    },
    {
      type: 'positionMN',
      name: 'abcdef',
      position: null,
      count: 1,
      replace: 'R',
      expected: 'Rbcdef',
    },
    {
      type: 'reversePositionMN',
      name: 'abcdef',
      position: 3,
      count: 2,
      replace: 'R',
      expected: 'abcRf',
    },
    {
      type: 'reversePositionMN',
      name: 'abcdef',
      position: 1,
      count: 2,
      replace: 'R',
      expected: 'abcdeR',
    },
    {
      type: 'reversePositionMN',
      name: 'abc',
      position: 9,
      count: 1,
      replace: 'R',
      expected: 'Rbc',
    },
    // the four string types
    { type: 'afterString', name: 'abXcd', search: 'X', replace: '', expected: 'abXcd' },
    { type: 'afterString', name: 'abXcdX', search: 'X', replace: 'R', expected: 'abXRcdX' },
    { type: 'afterString', name: 'abcd', search: 'X', replace: 'R', expected: 'abcd' },
    { type: 'afterString', name: 'abcd', search: '', replace: 'R', expected: 'Rabcd' },
    { type: 'beforeString', name: 'abXcd', search: 'X', replace: '', expected: 'abXcd' },
    { type: 'beforeString', name: 'abXcd', search: 'X', replace: 'R', expected: 'abRXcd' },
    { type: 'beforeStringN', name: 'abXcd', search: 'X', count: 3, replace: 'R', expected: 'RXcd' },
    {
      type: 'beforeStringN',
      name: 'abcXd',
      search: 'X',
      count: 1,
      replace: 'R',
      expected: 'abRXd',
    },
    { type: 'afterStringN', name: 'abXcd', search: 'X', count: 1, replace: 'R', expected: 'abXRd' },
    { type: 'afterStringN', name: 'abXcd', search: 'X', count: 10, replace: 'R', expected: 'abXR' },
    { type: 'afterStringN', name: 'abXcd', search: 'Y', count: 1, replace: 'R', expected: 'abXcd' },
    {
      type: 'afterString',
      name: 'xABCx',
      search: 'abc',
      replace: 'R',
      ignoreCase: true,
      expected: 'xABCRx',
    },
    {
      type: 'beforeStringN',
      name: 'xyABCx',
      search: 'abc',
      count: 1,
      replace: 'R',
      ignoreCase: true,
      expected: 'xRABCx',
    },
    // a character outside the BMP counts as two code units
    { type: 'frontN', name: '😀a.txt', count: 2, replace: '', expected: 'a.txt' },
    // an unknown type changes nothing
    {
      type: 'bogus' as RuleSet['replace']['type'],
      name: 'abc.txt',
      replace: 'R',
      expected: 'abc.txt',
    },
  ]

  it.each(cases)('$type on $name ($search → $replace) gives $expected', (c) => {
    const engine = engineWith((rules) =>
      Object.assign(rules.replace, {
        enabled: true,
        type: c.type,
        searchText: c.search ?? '',
        replaceText: c.replace ?? '',
        count: c.count === undefined ? 1 : c.count,
        position: c.position === undefined ? 1 : c.position,
        ignoreCase: c.ignoreCase ?? false,
        processExt: c.processExt ?? false,
      }),
    )
    expect(engine.processReplaceRule(c.name)).toBe(c.expected)
  })

  it('leaves the name alone when the rule is off', () => {
    const engine = engineWith((rules) =>
      Object.assign(rules.replace, { searchText: 'a', replaceText: 'b' }),
    )
    expect(engine.processReplaceRule('a.txt')).toBe('a.txt')
  })
})
