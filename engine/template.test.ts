import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  createDefaultRuleSet,
  DatePatternError,
  expandTemplate,
  hasChineseBracketPlaceholder,
  randomUuid,
  RenameEngine,
  type TemplateContext,
} from './index'

process.env.TZ = 'Asia/Shanghai'

// "Now" in these tests: 20 January 2024, 15:30:22 local time.
const NOW = new Date(2024, 0, 20, 15, 30, 22).getTime()
// The files' modification time: 3 March 2023, 08:09:10 local time.
const MODIFIED = new Date(2023, 2, 3, 8, 9, 10).getTime()

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(NOW)
})
afterEach(() => {
  vi.useRealTimers()
})

function templateEngine(template: string, processExt = false): RenameEngine {
  const rules = createDefaultRuleSet()
  Object.assign(rules.newName, { enabled: true, template, processExt })
  return new RenameEngine(rules)
}

function expand(template: string, context: Partial<TemplateContext> = {}): string {
  return expandTemplate(template, {
    fileName: 'Song.mp3',
    fileExt: 'mp3',
    index: 0,
    lastModified: MODIFIED,
    ...context,
  })
}

describe('naming template rule', () => {
  it.each([
    {
      template: '照片_<date.now:YYYY-MM-DD>_<###>',
      name: 'x.jpg',
      expected: '照片_2024-01-20_001.jpg',
    },
    {
      template: '月度报表_<name:upper>_<date.now:YYYYMM>',
      name: 'sales.xlsx',
      expected: '月度报表_SALES_202401.xlsx',
    },
    { template: '', name: 'a.jpg', expected: '.jpg' },
    { template: '', name: 'README', expected: '' },
    { template: '', name: 'a.jpg', processExt: true, expected: '' },
    { template: 'fixed', name: 'a.jpg', expected: 'fixed.jpg' },
    { template: 'fixed', name: 'b.png', expected: 'fixed.png' },
    { template: '<name>', name: 'a.tar.gz', processExt: true, expected: 'a.tar' },
    { template: '<name>.<ext>', name: 'a.tar.gz', processExt: true, expected: 'a.tar.gz' },
    { template: '<name>[<ext>]', name: 'a.', expected: 'a[]' },
    { template: '<name>[<ext>]', name: '.profile', expected: '[profile].profile' },
    { template: '<name:upper>', name: 'straße.txt', expected: 'STRASSE.txt' },
    {
      template: '<ext:upper>_<name:lower>',
      name: 'ABC.Txt',
      processExt: true,
      expected: 'TXT_abc',
    },
  ])('$template on $name gives $expected', ({ template, name, processExt, expected }) => {
    expect(templateEngine(template, processExt).processNewName(name, 0, MODIFIED)).toBe(expected)
  })

  it('writes the modification month and random upper-case digits', () => {
    const engine = templateEngine('<name:upper>_<date.modify:YYYY-MM>_<uuid:6:upper>')
    expect(engine.processNewName('song.mp3', 0, MODIFIED)).toMatch(
      /^SONG_2023-03_[0-9A-F]{6}\.mp3$/,
    )
  })

  it('counts the files of the list', () => {
    const engine = templateEngine('<#:0>')
    expect([0, 1, 2].map((index) => engine.processNewName('a.txt', index, MODIFIED))).toEqual([
      '0.txt',
      '1.txt',
      '2.txt',
    ])
  })

  it('takes the current time when no modification time is given', () => {
    expect(templateEngine('<date.modify:YYYYMMDD>').processNewName('a.txt', 0, 0)).toBe(
      '20240120.txt',
    )
  })

  it('fails when a date pattern asks for a field that is not written', () => {
    expect(() => templateEngine('<date:GGGG>').processFileName('a.txt', 0, MODIFIED)).toThrow(
      DatePatternError,
    )
    expect(templateEngine('<date.modify:[W]w>').processFileName('a.txt', 0, MODIFIED)).toBe(
      'W9.txt',
    )
  })
})

describe('placeholders typed in book-title marks', () => {
  it.each([
    ['《name》', true],
    ['《#》_<name>', true],
    ['《###：5》', true],
    ['《date.modify:YYYY》', true],
    ['《三体》第<#>部', false],
    ['《》', false],
    ['<name>', false],
  ])('%s is pointed out: %s', (template, pointed) => {
    expect(hasChineseBracketPlaceholder(template)).toBe(pointed)
  })

  it('are kept as text', () => {
    expect(templateEngine('《name》_<#>').processFileName('a.txt', 0, MODIFIED)).toBe(
      '《name》_1.txt',
    )
  })
})

describe('expandTemplate', () => {
  it.each([
    // name and ext, with the case words
    ['<name>', 'Song'],
    ['<name:upper>', 'SONG'],
    ['<name:lower>', 'song'],
    ['<name:lower:upper>', 'SONG'],
    ['<ext:upper>', 'MP3'],
    // counters
    ['<#>', '1'],
    ['<####>', '0001'],
    ['<###:-6>', '0-6'],
    ['<#:0x1A>', '26'],
    ['<#: +7>', '7'],
    ['<#:12abc>', '12'],
    ['<##:abc>', 'NaN'],
    ['<#:0x>', 'NaN'],
    ['<a#b:5>', '5'],
    // the "#" test comes before the date and uuid tests
    ['<date#>', '1'],
    ['<uuid##:3>', '03'],
    // dates and times; every ":" cuts, so HH:mm writes the hour
    ['<date>', '2024-01-20'],
    ['<date.now>', '2024-01-20'],
    ['<date.foo>', '2024-01-20'],
    ['<date.modify>', '2023-03-03'],
    ['<time>', '15:30:22'],
    ['<time.modify>', '08:09:10'],
    ['<datetime>', '15:30:22'],
    ['<timestamp>', '15:30:22'],
    ['<time:HH-mm-ss>', '15-30-22'],
    ['<time:HH:mm>', '15'],
    ['<date.modify.x:YYYY>', '2023'],
    ['<date:>', '2024-01-20'],
    // heads that are no placeholder stay as written
    ['<NAME>', '<NAME>'],
    ['<foo>', '<foo>'],
    ['<<name>>', '<<name>>'],
    ['<>', '<>'],
    ['a<b', 'a<b'],
    ['<a<name>', '<a<name>'],
    ['x<name>y<ext>z', 'xSongymp3z'],
    ['<uuid:upper>', ''],
    ['<uuid:abc>', ''],
    ['<uuid:-32>', ''],
  ])('expands %s into %s', (template, expected) => {
    expect(expand(template)).toBe(expected)
  })

  it.each([
    ['<#>', 1, '2'],
    ['<##>', 99, '100'],
    ['<###:-6>', 1, '0-5'],
  ])('expands %s for the file at %d into %s', (template, index, expected) => {
    expect(expand(template, { index })).toBe(expected)
  })

  it.each([
    ['<uuid>', /^[0-9a-f]{32}$/],
    ['<uuid:8:upper>', /^[0-9A-F]{8}$/],
    ['<uuid:40>', /^[0-9a-f]{32}$/],
    ['<uuid:-4>', /^[0-9a-f]{28}$/],
    ['<uuidv4:0x10>', /^[0-9a-f]{16}$/],
  ])('expands %s into random digits', (template, pattern) => {
    expect(expand(template)).toMatch(pattern)
  })

  it('draws a new identifier for every placeholder', () => {
    const [first, second] = expand('<uuid>|<uuid>').split('|')
    expect(first).not.toBe(second)
  })
})

describe('randomUuid', () => {
  it('makes version-4 UUIDs from the secure random source', () => {
    const getRandomValues = vi.spyOn(globalThis.crypto, 'getRandomValues')
    const uuids = Array.from({ length: 1000 }, () => randomUuid())
    expect(getRandomValues).toHaveBeenCalled()
    getRandomValues.mockRestore()
    for (const uuid of uuids) {
      expect(uuid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
    }
    expect(new Set(uuids).size).toBe(uuids.length)
  })
})
