import { afterEach, describe, expect, it } from 'vitest'
import {
  createDefaultRuleSet,
  DatePatternError,
  missingMetadataText,
  RenameEngine,
  ruleSetUsesMetadata,
  templateUsesMetadata,
  type MediaMetadata,
  type NameSystem,
} from './index'
import { cleanMetadataText, takenInstant } from './metadata'

const ZONE = process.env.TZ
afterEach(() => {
  process.env.TZ = ZONE
})

// The file's modification time: 3 March 2023, 08:09:10 in Shanghai.
const MODIFIED = Date.UTC(2023, 2, 3, 0, 9, 10)

const PHOTO: MediaMetadata = {
  taken: '2024-01-20T15:30:22',
  make: 'Canon',
  model: 'EOS 5D',
  width: 6000,
  height: 4000,
}

const SONG: MediaMetadata = {
  artist: '周杰伦',
  album: '范特西',
  title: '双截棍',
  genre: 'Pop',
  year: 2001,
  track: 7,
  duration: 201_000,
}

function engineFor(template: string, nameSystem?: NameSystem): RenameEngine {
  const rules = createDefaultRuleSet()
  Object.assign(rules.newName, { enabled: true, template })
  return new RenameEngine(rules, { nameSystem })
}

function rename(template: string, metadata: MediaMetadata | null, name = 'file.jpg') {
  return engineFor(template).processFile(name, 0, MODIFIED, metadata)
}

describe('metadata placeholders', () => {
  it.each([
    { template: '<date.taken>', metadata: PHOTO, expected: '2024-01-20' },
    { template: '<date.taken:YYYYMMDD_HHmmss>', metadata: PHOTO, expected: '20240120_153022' },
    { template: '<time.taken>', metadata: PHOTO, expected: '15:30:22' },
    { template: '<datetime.taken.x>', metadata: PHOTO, expected: '15:30:22' },
    { template: '<date#.taken>', metadata: PHOTO, expected: '1' },
    { template: '<make>_<model>', metadata: PHOTO, expected: 'Canon_EOS 5D' },
    { template: '<width>x<height>', metadata: PHOTO, expected: '6000x4000' },
    { template: '<artist> - <title>', metadata: SONG, expected: '周杰伦 - 双截棍' },
    { template: '<album> (<year>) <genre>', metadata: SONG, expected: '范特西 (2001) Pop' },
    { template: '<year>', metadata: { year: '2001-05' }, expected: '2001-05' },
    { template: '<track>', metadata: SONG, expected: '7' },
    { template: '<track:3>', metadata: SONG, expected: '007' },
    { template: '<track:3>', metadata: { track: 1234 }, expected: '1234' },
    { template: '<duration>', metadata: SONG, expected: '03-21' },
    { template: '<duration:m[m]ss[s]>', metadata: SONG, expected: '3m21s' },
    // A time from zero: without HH an hour is not written; HH counts whole hours past a day.
    { template: '<duration>', metadata: { duration: 3_723_000 }, expected: '02-03' },
    { template: '<duration:HH-mm-ss>', metadata: { duration: 3_723_000 }, expected: '01-02-03' },
    { template: '<duration:HH[h]mm>', metadata: { duration: 90_060_000 }, expected: '25h01' },
    { template: '<duration:mm-ss.SSS>', metadata: { duration: 61_234.4 }, expected: '01-01.234' },
    // Heads are case-sensitive and exact.
    { template: '<Artist>_<artists>', metadata: SONG, expected: '<Artist>_<artists>' },
  ])('$template writes $expected', ({ template, metadata, expected }) => {
    const outcome = rename(template, metadata, 'file')
    expect(outcome).toEqual({ newName: expected, missing: [], cleaned: [] })
  })

  it('writes the taken time as the file holds it, whatever the zone of the machine', () => {
    for (const zone of ['Asia/Shanghai', 'America/Los_Angeles', 'UTC']) {
      process.env.TZ = zone
      expect(rename('<date.taken:YYYY-MM-DD HH.mm>', PHOTO).newName).toBe('2024-01-20 15.30.jpg')
    }
  })

  it.each([
    { template: '<artist:|未知艺人>', metadata: {}, expected: '未知艺人' },
    { template: '<artist:|未知艺人>', metadata: SONG, expected: '周杰伦' },
    { template: '<track:2|00>', metadata: {}, expected: '00' },
    { template: '<width:|?>', metadata: {}, expected: '?' },
    { template: '<duration:HH-mm|-->', metadata: {}, expected: '--' },
    { template: '<date.taken:YYYYMMDD|无日期>', metadata: null, expected: '无日期' },
    // "modify" falls back to the modification time, in the machine's local time.
    { template: '<date.taken:YYYYMMDD-HH|modify>', metadata: {}, expected: '20230303-08' },
    { template: '<date.taken:|modify>', metadata: {}, expected: '2023-03-03' },
    { template: '<date.taken:YYYYMMDD|modify>', metadata: PHOTO, expected: '20240120' },
    { template: '<model:|>x', metadata: {}, expected: 'x' },
  ])('$template falls back to $expected', ({ template, metadata, expected }) => {
    process.env.TZ = 'Asia/Shanghai'
    expect(rename(template, metadata, 'file').newName).toBe(expected)
  })

  it.each([
    { template: '<date.taken>', metadata: {}, missing: ['taken'], text: '缺少元数据：拍摄时间' },
    { template: '<artist>', metadata: null, missing: ['artist'], text: '缺少元数据：艺术家' },
    {
      template: '<artist>-<title>-<artist>',
      metadata: { title: 'x' },
      missing: ['artist'],
      text: '缺少元数据：艺术家',
    },
    {
      template: '<track:2> <title> <duration>',
      metadata: {},
      missing: ['track', 'title', 'duration'],
      text: '缺少元数据：音轨号、标题、时长',
    },
    { template: '<date.taken>', metadata: { taken: 'garbage' }, missing: ['taken'], text: null },
    {
      template: '<date.taken>',
      metadata: { taken: '2024-02-30T10:00:00' },
      missing: ['taken'],
      text: null,
    },
    { template: '<width>', metadata: { width: 0 }, missing: ['width'], text: null },
    // A value made only of forbidden characters leaves nothing to write.
    { template: '<title>', metadata: { title: '///' }, missing: ['title'], text: null },
  ])('$template with $metadata lacks $missing', ({ template, metadata, missing, text }) => {
    const outcome = rename(template, metadata)
    expect(outcome.newName).toBe('file.jpg')
    expect(outcome.missing).toEqual(missing)
    if (text !== null) expect(missingMetadataText(outcome.missing)).toBe(text)
  })

  it('leaves a file that lacks a value with its own name, whatever the earlier rules did', () => {
    const rules = createDefaultRuleSet()
    Object.assign(rules.insert, { enabled: true, text: 'x_' })
    Object.assign(rules.newName, { enabled: true, template: '<artist>' })
    const engine = new RenameEngine(rules)
    expect(engine.processFileName('song.mp3', 0, MODIFIED, {})).toBe('song.mp3')
    expect(engine.processFileName('song.mp3', 0, MODIFIED)).toBe('song.mp3')
    expect(engine.processFileName('song.mp3', 0, MODIFIED, SONG)).toBe('周杰伦.mp3')
  })

  it.each([
    {
      system: 'windows' as const,
      title: 'AC/DC: Live? <1991> "Tokyo" a\\b|c*\u0007',
      expected: 'ACDC Live 1991 Tokyo abc',
    },
    { system: 'posix' as const, title: 'AC/DC: Live?\u0000', expected: 'ACDC: Live?' },
  ])('cleans text values of what $system names may not hold', ({ system, title, expected }) => {
    const outcome = engineFor('<title>', system).processFile('a.mp3', 0, MODIFIED, { title })
    expect(outcome.newName).toBe(expected + '.mp3')
    expect(outcome.cleaned).toEqual([{ field: 'title', original: title, cleaned: expected }])
  })

  it('tells each file of a list only what its own values met', () => {
    const engine = engineFor('<model>_<artist>', 'posix')
    const files: Array<[MediaMetadata, string[], number]> = [
      [{ model: 'a', artist: 'b' }, [], 0],
      [{ model: 'a' }, ['artist'], 0],
      [{ model: 'a/b', artist: 'c' }, [], 1],
      [{ model: 'a', artist: 'b' }, [], 0],
      [{}, ['model', 'artist'], 0],
      [{ artist: 'x/' }, ['model'], 1],
    ]
    for (const [metadata, missing, cleaned] of files) {
      const outcome = engine.processFile('f.jpg', 0, MODIFIED, metadata)
      expect(outcome.missing).toEqual(missing)
      expect(outcome.cleaned).toHaveLength(cleaned)
    }
  })

  it('cleans for Windows when not told whose names they are, and never the fallback', () => {
    const outcome = rename('<model>_<artist:|a/b>', { model: 'X:1' })
    expect(outcome.newName).toBe('X1_a/b.jpg')
    expect(outcome.cleaned).toEqual([{ field: 'model', original: 'X:1', cleaned: 'X1' }])
  })

  it('fails on a pattern the formatter does not write, with or without the value', () => {
    expect(() => rename('<date.taken:W>', PHOTO)).toThrow(DatePatternError)
    expect(() => rename('<date.taken:W>', {})).toThrow(DatePatternError)
    expect(() => rename('<duration:GGGG|x>', {})).toThrow(DatePatternError)
    expect(() => rename('<date.taken:YYYY|modify>', {})).not.toThrow()
  })

  it.each([
    { template: '<date.taken:YYYY>', uses: true },
    { template: 'a<artist:|x>b', uses: true },
    { template: '<track:2>', uses: true },
    { template: '<time.taken>', uses: true },
    { template: '<name>_<date.modify>_<###>_<uuid:4>', uses: false },
    { template: '<date.takenx>_<Artist>', uses: false },
    { template: '', uses: false },
  ])('knows whether "$template" reads metadata', ({ template, uses }) => {
    expect(templateUsesMetadata(template)).toBe(uses)
    const rules = createDefaultRuleSet()
    Object.assign(rules.newName, { enabled: true, template })
    expect(ruleSetUsesMetadata(rules)).toBe(uses)
    rules.newName.enabled = false
    expect(ruleSetUsesMetadata(rules)).toBe(false)
  })
})

describe('the taken time read from its text', () => {
  it.each([
    ['2024-01-20T15:30:22', Date.UTC(2024, 0, 20, 15, 30, 22)],
    ['2024-01-20T15:30:22+08:00', Date.UTC(2024, 0, 20, 15, 30, 22)],
    ['2024-02-29T00:00:00', Date.UTC(2024, 1, 29)],
    ['2000-02-29T23:59:59', Date.UTC(2000, 1, 29, 23, 59, 59)],
    ['0100-01-01T00:00:00', Date.UTC(100, 0, 1)],
    ['2023-02-29T00:00:00', null],
    ['1900-02-29T00:00:00', null],
    ['2024-04-31T00:00:00', null],
    ['2024-00-10T00:00:00', null],
    ['2024-13-10T00:00:00', null],
    ['2024-01-00T00:00:00', null],
    ['2024-01-20T24:00:00', null],
    ['2024-01-20T15:60:00', null],
    ['2024-01-20T15:30:60', null],
    ['0099-01-01T00:00:00', null],
    ['2024-01-20 15:30:22', null],
    ['2024:01:20T15:30:22', null],
    ['2024-01-2xT15:30:22', null],
    ['2024-01-20T15:30:2', null],
    ['', null],
    [undefined, null],
  ])('%s', (text, expected) => {
    expect(takenInstant(text)).toBe(expected)
  })
})

describe('a text value with one character a name may not hold', () => {
  const windowsOnly = [...'<>:"\\|?*']
  // Controls, separators and direction marks go on every system: a name
  // never holds what its reader cannot see or what turns it around.
  const everywhere = [
    ...['\u0000', '\u0001', '\n', '\r', '\t', '\u001b', '\u001f', '\u007f', '\u0080', '\u009f'],
    ...['\u2028', '\u2029', '\u061c', '\u200e', '\u200f'],
    ...['\u202a', '\u202b', '\u202c', '\u202d', '\u202e', '\u2066', '\u2067', '\u2068', '\u2069'],
    '/',
  ]
  const systems = ['posix', 'windows'] as const
  it.each([
    ...everywhere.flatMap((char) => systems.map((system) => ({ system, char, removed: true }))),
    ...windowsOnly.flatMap((char) => [
      { system: 'windows' as const, char, removed: true },
      { system: 'posix' as const, char, removed: false },
    ]),
    // Kept: a space, the joiners of emoji sequences, letters beside the ranges.
    ...[
      ' ',
      '\u200d',
      '\u200b',
      '\u00a0',
      '\u2027',
      '\u202f',
      '\u2065',
      '\u206a',
      'é',
      '😀',
    ].flatMap((char) => systems.map((system) => ({ system, char, removed: false }))),
  ])('$system, $char: removed $removed', ({ system, char, removed }) => {
    const text = `a${char}b`
    expect(cleanMetadataText(text, system)).toBe(removed ? 'ab' : text)
  })

  it('takes a hostile camera model apart to what can be read', () => {
    const model = 'Evil\nName\u001b[31m\u202egpj.exe'
    for (const system of systems) {
      const outcome = engineFor('<model>', system).processFile('a.jpg', 0, MODIFIED, { model })
      expect(outcome.newName).toBe('EvilName[31mgpj.exe.jpg')
      expect(outcome.cleaned).toEqual([
        { field: 'model', original: model, cleaned: 'EvilName[31mgpj.exe' },
      ])
    }
  })
})
