import { spawnSync } from 'node:child_process'
import v8 from 'node:v8'
import { beforeAll, describe, expect, it } from 'vitest'
import {
  createDefaultRuleSet,
  prepareRenameEngine,
  RegexTimeoutError,
  RenameEngine,
  type RegexRule,
  type SequenceRule,
} from './index'
import { isLinearTimePattern } from './regex-linear'
import { backtrackingBound } from './regex-backtracking'

// The host starts the web view with this flag; V8 then reruns a pattern that backtracks too
// much in its linear-time engine. It has to be on before the patterns below are compiled.
const LINEAR_FALLBACK_FLAG = '--enable-experimental-regexp-engine-on-excessive-backtracks'
v8.setFlagsFromString(LINEAR_FALLBACK_FLAG)

beforeAll(() => prepareRenameEngine())

function paddingEngine(fields: Partial<SequenceRule>): RenameEngine {
  const rules = createDefaultRuleSet()
  Object.assign(rules.sequence, { enabled: true }, fields)
  return new RenameEngine(rules)
}

function regexEngine(fields: Partial<RegexRule>): RenameEngine {
  const rules = createDefaultRuleSet()
  Object.assign(rules.regex, { enabled: true }, fields)
  return new RenameEngine(rules)
}

describe('digit-group padding', () => {
  it.each([
    { name: 'IMG5.jpg', expected: 'IMG05.jpg' },
    { name: 'IMG12.jpg', expected: 'IMG12.jpg' },
    { name: 'IMG123.jpg', expected: 'IMG123.jpg' },
    { name: 'IMG5', expected: 'IMG05' },
    { name: 'track.mp3', expected: 'track.mp3' },
    { name: 'IMG５.jpg', expected: 'IMG５.jpg' },
    { name: 'IMG5_2.jpg', fields: { groupIndex: 2, targetLength: 3 }, expected: 'IMG5_002.jpg' },
    { name: 'IMG5_2.jpg', fields: { groupIndex: 3 }, expected: 'IMG5_2.jpg' },
    { name: 'IMG5_2.jpg', fields: { groupIndex: null }, expected: 'IMG5_2.jpg' },
    { name: 'a7', fields: { fillChar: '_', targetLength: 4 }, expected: 'a___7' },
    { name: 'a7', fields: { fillChar: 'xy', targetLength: 4 }, expected: 'axyx7' },
    { name: 'a7', fields: { fillChar: '' }, expected: 'a7' },
    { name: 'a7', fields: { targetLength: null }, expected: 'a7' },
    // The extension is kept out of reach whatever processExt says.
    { name: 'a.7', fields: { processExt: true }, expected: 'a.7' },
  ] as Array<{ name: string; fields?: Partial<SequenceRule>; expected: string }>)(
    '$name with $fields gives $expected',
    ({ name, fields, expected }) => {
      expect(paddingEngine(fields ?? {}).processSequence(name)).toBe(expected)
    },
  )
})

describe('regex rule', () => {
  it.each([
    {
      name: 'report2024.pdf',
      pattern: 'report(\\d+)',
      replacement: '文档_$1',
      expected: '文档_2024.pdf',
    },
    {
      name: '2024-01-20.jpg',
      pattern: '(\\d{4})-(\\d{2})-(\\d{2})',
      replacement: '$1年$2月$3日',
      expected: '2024年01月20日.jpg',
    },
    {
      name: 'IMG_20240120_001.jpg',
      pattern: 'IMG_\\d+_(\\d+)',
      replacement: '图片_$1',
      expected: '图片_001.jpg',
    },
    { name: 'photo.jpg', pattern: '\\.jpg$', replacement: '.png', expected: 'photo.png' },
    { name: 'abc', pattern: '', replacement: '-', expected: '-a-b-c-' },
    { name: 'abc', pattern: '', replacement: '-', useGlobal: false, expected: '-abc' },
    { name: 'aXbX', pattern: 'X', replacement: '_', useGlobal: false, expected: 'a_bX' },
    { name: 'ab.txt', pattern: '(b)', replacement: '[$2]', expected: 'a[$2].txt' },
    { name: 'ab.txt', pattern: '(b)', replacement: '[$10]', expected: 'a[b0].txt' },
    { name: 'ab.txt', pattern: '(b)|(z)', replacement: '[$2]', expected: 'a[].txt' },
    { name: 'ab.txt', pattern: 'b', replacement: "[$`|$&|$'|$$]", expected: 'a[a|b|.txt|$].txt' },
    {
      name: '2024_07.txt',
      pattern: '(?<y>\\d+)_(?<m>\\d+)',
      replacement: '$<m>-$<y>',
      expected: '07-2024.txt',
    },
    { name: 'ab.txt', pattern: '(b)', replacement: '$<m>', expected: 'a$<m>.txt' },
    // No Unicode flag: "." takes one UTF-16 code unit.
    { name: '😀.txt', pattern: '^.', replacement: 'x', expected: 'x\uDE00.txt' },
    // The whole name, extension included, whatever processExt says.
    { name: 'a.b', pattern: '\\.', replacement: '_', processExt: false, expected: 'a_b' },
    // Patterns that run in the sandbox give the same results.
    { name: 'xABCx', pattern: 'abc', replacement: '_', ignoreCase: true, expected: 'x_x' },
    { name: 'aabb.txt', pattern: '(\\w)\\1', replacement: '<$1>', expected: '<a><b>.txt' },
    { name: 'price9.txt', pattern: '(?<=e)\\d', replacement: '#', expected: 'price#.txt' },
    { name: 'x-x.txt', pattern: '(?<c>\\w)-\\k<c>', replacement: '$<c>', expected: 'x.txt' },
  ] as Array<Partial<RegexRule> & { name: string; expected: string }>)(
    '/$pattern/ → "$replacement" on $name gives $expected',
    ({ name, expected, ...fields }) => {
      expect(regexEngine(fields).processRegexRule(name)).toBe(expected)
    },
  )

  it.each(['(', '[a', '*a', 'a\\', 'a{2,1}', '(?<n>a)(?<n>b)'])(
    'fails on the invalid pattern %s',
    (pattern) => {
      expect(() => regexEngine({ pattern }).processFileName('a.txt', 0, 1)).toThrow(SyntaxError)
    },
  )

  it('ignores an invalid pattern while the rule is off', () => {
    expect(regexEngine({ enabled: false, pattern: '(' }).processFileName('a.txt', 0, 1)).toBe(
      'a.txt',
    )
  })
})

describe('regular expressions with heavy backtracking', () => {
  const longName = 'a'.repeat(40) + 'b'

  it('needs the linear-time fallback flag: without it V8 does not come back', () => {
    const probe = `
      const flag = process.argv[1] === 'on'
      if (flag) require('node:v8').setFlagsFromString('${LINEAR_FALLBACK_FLAG}')
      'a'.repeat(32).concat('b').replace(/(a+)+$/, '-')`
    const withFlag = spawnSync(process.execPath, ['-e', probe, 'on'], { timeout: 5000 })
    const withoutFlag = spawnSync(process.execPath, ['-e', probe, 'off'], { timeout: 1500 })
    expect(withFlag.status).toBe(0)
    expect(withoutFlag.signal).toBe('SIGTERM')
  })

  it('comes back at once from (a+)+$ on a long name through the linear-time engine', () => {
    const engine = regexEngine({ pattern: '(a+)+$', replacement: '-' })
    const started = performance.now()
    expect(engine.processRegexRule(longName)).toBe(longName)
    // Backtracking would take hours here; a second leaves a loaded machine plenty of room.
    expect(performance.now() - started).toBeLessThan(1000)
  })

  it('stops a pattern that the linear-time engine cannot take after the time limit', () => {
    // A backreference keeps V8 on its backtracking engine, so the pattern runs in the sandbox.
    const engine = regexEngine({ pattern: '(a+)+\\1$', replacement: '-' })
    const started = performance.now()
    expect(() => engine.processFileName(longName, 0, 1)).toThrow(RegexTimeoutError)
    expect(performance.now() - started).toBeLessThan(2000)
  }, 30_000)

  it.each([
    ['(a+)+$', '', true],
    ['(\\d{4})-(\\d{2})-(\\d{2})', 'g', true],
    ['((a+){2}){2}$', 'g', true],
    ['(?:a|b)*[^)]{3}(?<n>x)', 'g', true],
    ['a{,3}', 'g', true],
    ['(a+)+$', 'i', false],
    ['(a)\\1', 'g', false],
    ['(?<n>a)\\k<n>', 'g', false],
    ['a(?=b)', 'g', false],
    ['(?<!b)a', 'g', false],
    ['a+?', 'g', false],
    ['\\d{17}', 'g', false],
    ['(a+){9}', 'g', false],
    ['((a+){3}){3}', 'g', false],
  ])('lets V8 bound /%s/%s: %s', (pattern, flags, expected) => {
    expect(isLinearTimePattern(pattern, flags)).toBe(expected)
  })
})

describe('patterns that backtrack within a bound', () => {
  it.each([
    ['img_(\\d+)', { repeats: 1, alternatives: 1 }],
    ['^(.*?)_(\\d+)$', { repeats: 2, alternatives: 1 }],
    ['(\\d{4})-(\\d{2})', { repeats: 0, alternatives: 1 }],
    ['(ab)+c', { repeats: 1, alternatives: 1 }],
    ['(?:jpe?g|png)$', { repeats: 0, alternatives: 2 }],
    ['a(?=b)c+', { repeats: 1, alternatives: 1 }],
    ['(a+)+$', null],
    ['(a|a)*b', null],
    ['(a?)+b', null],
    ['(\\w+\\s?)*$', null],
    ['(a)\\1', null],
    ['(?<n>a)\\k<n>', null],
  ])('/%s/ is bounded by %j', (pattern, bound) => {
    expect(backtrackingBound(pattern)).toEqual(bound)
  })
})

describe("a regex rule gives what the page's own RegExp gives", () => {
  // Half of an emoji left alone (by an earlier rule, say) must survive either way.
  const names = [
    '😀Smile.png',
    'IMG_0042.JPG',
    'img_7.jpg',
    'Ünïcödé.txt',
    'a\uD83Db.txt',
    'x\uDE00y',
  ]
  it.each([
    // run by the page itself
    ['[^a-z]', 'i', '_'],
    ['img_(\\d+)', 'gi', 'photo_$1'],
    ['^(.*?)(\\d+)', '', '$2_$1'],
    ['.', 'g', '<$&>'],
    // run in the sandbox: their backtracking has no bound
    ['(a|b|[^a-z])*?([^a-z])', 'i', '[$2]'],
    ['(\\w|\\W)+?(\\d)', 'gi', '#$2'],
  ])('/%s/%s → %s', (pattern, flags, replacement) => {
    const engine = regexEngine({
      pattern,
      replacement,
      useGlobal: flags.includes('g'),
      ignoreCase: flags.includes('i'),
      processExt: true,
    })
    for (const name of names) {
      expect(engine.processRegexRule(name)).toBe(
        name.replace(new RegExp(pattern, flags), replacement),
      )
    }
  })
})
