import { execFileSync } from 'node:child_process'
import { beforeAll, describe, expect, test } from 'vitest'
import { carriedText } from '../carried-text'
import {
  ConversionCache,
  createDefaultRuleSet,
  prepareCharacterConversion,
  RenameEngine,
  type ConvertRule,
  type SourceEncoding,
} from '../index'

/** The name as the host gives it after it was written in `encoding` (by glibc's iconv). */
function writtenIn(name: string, encoding: string): string {
  const bytes = execFileSync('iconv', ['-f', 'UTF-8', '-t', encoding], { input: name })
  return carriedText(new Uint8Array(bytes))
}

/** UTF-8 bytes read as `encoding` and written again as UTF-8. */
function garbledThrough(name: string, encoding: string): string {
  return execFileSync('iconv', ['-f', encoding, '-t', 'UTF-8'], { input: name }).toString()
}

function engineFor(settings: Partial<ConvertRule>): RenameEngine {
  const rules = createDefaultRuleSet()
  Object.assign(rules.convert, { enabled: true, repairEnabled: true }, settings)
  return new RenameEngine(rules, { nameSystem: 'posix', conversionCache: new ConversionCache() })
}

function repair(name: string, repairEncoding: SourceEncoding) {
  const { newName, unrepaired } = engineFor({ repairEncoding }).processFile(name, 0, 0)
  return { newName, unrepaired: unrepaired ?? null }
}

beforeAll(async () => {
  const rule = createDefaultRuleSet().convert
  Object.assign(rule, { enabled: true, repairEnabled: true, scriptEnabled: true })
  await prepareCharacterConversion(rule)
}, 60_000)

// The iconv names of glibc, and the option value of each.
const LEGACY_NAMES = [
  ['GB18030', 'gb18030', '年终总结报告.docx'],
  ['GB18030', 'gb18030', '旅行照片_001.jpg'],
  ['BIG5', 'big5', '繁體中文測試.txt'],
  ['BIG5', 'big5', '電影.mkv'],
  ['SHIFT_JIS', 'shiftJis', '日本語のファイル.txt'],
  ['SHIFT_JIS', 'shiftJis', '報告書.pdf'],
  ['EUC-KR', 'eucKr', '한국어 문서.hwp'],
  ['EUC-KR', 'eucKr', '사진.jpg'],
  ['WINDOWS-1252', 'windows1252', 'Ångström naïve résumé.txt'],
  ['WINDOWS-1252', 'windows1252', 'café.txt'],
] as const

describe('修复乱码 of names that are not UTF-8', () => {
  test.each(LEGACY_NAMES)('%s: %s (%s)', (iconvName, encoding, name) => {
    const garbled = writtenIn(name, iconvName)
    expect(garbled).not.toBe(name)
    expect(repair(garbled, encoding)).toMatchObject({ newName: name, unrepaired: null })
    expect(repair(garbled, 'auto')).toMatchObject({ newName: name, unrepaired: null })
  })

  test('a name that does not decode in the chosen encoding keeps its name, with the reason', () => {
    // 0xFF begins no character in Shift_JIS.
    const garbled = carriedText(Uint8Array.of(0x61, 0xff, 0xfe, 0x2e, 0x74, 0x78, 0x74))
    expect(repair(garbled, 'shiftJis')).toMatchObject({
      newName: garbled,
      unrepaired: '无法按 Shift_JIS 解码',
    })
  })

  test('a name 自动检测 cannot place keeps its name, with the reason', () => {
    // Two bytes that are 勾 in Big5 and つ in GB18030, neither much likelier.
    const garbled = carriedText(Uint8Array.of(0xa4, 0xc4))
    expect(repair(garbled, 'auto')).toEqual({
      newName: garbled,
      unrepaired: '无法确定原来的编码：可能是 Big5 或 GB18030',
    })
  })

  test('text another rule put around the garbled bytes stays as it is', () => {
    const rules = createDefaultRuleSet()
    Object.assign(rules.insert, { enabled: true, text: '照片_', position: 'start' })
    Object.assign(rules.convert, { enabled: true, repairEnabled: true, repairEncoding: 'auto' })
    const engine = new RenameEngine(rules, { conversionCache: new ConversionCache() })
    expect(engine.processFileName(writtenIn('旅行照片.jpg', 'GB18030'), 0, 0)).toBe(
      '照片_旅行照片.jpg',
    )
  })

  test('repair comes before 简繁转换', () => {
    const engine = engineFor({ scriptEnabled: true, scriptConversion: 's2t' })
    expect(engine.processFileName(writtenIn('头发.txt', 'GB18030'), 0, 0)).toBe('頭髮.txt')
  })

  test('the operation is off by default and leaves the bytes alone', () => {
    const garbled = writtenIn('测试.txt', 'GB18030')
    const rules = createDefaultRuleSet()
    rules.convert.enabled = true
    expect(new RenameEngine(rules).processFileName(garbled, 0, 0)).toBe(garbled)
  })
})

describe('修复乱码 of names garbled by one wrong conversion', () => {
  test.each([
    ['WINDOWS-1252', 'windows1252', '测试.txt'],
    ['WINDOWS-1252', 'windows1252', '会议记录 2023.docx'],
    ['WINDOWS-1252', 'windows1252', 'résumé.pdf'],
    ['GBK', 'gb18030', '测试.txt'],
    ['GBK', 'gb18030', '我的文档.docx'],
  ] as const)('UTF-8 read as %s: %s', (iconvName, encoding, name) => {
    const garbled = garbledThrough(name, iconvName)
    expect(garbled).not.toBe(name)
    expect(repair(garbled, encoding).newName).toBe(name)
    expect(repair(garbled, 'auto').newName).toBe(name)
  })

  test.each(['æµ‹è¯•', '娴嬭瘯'])('the usual examples: %s', (garbled) => {
    expect(repair(garbled, 'auto').newName).toBe('测试')
  })

  test.each([
    'café.txt',
    'naïve.txt',
    'Ångström.txt',
    'plain ASCII name (1).txt',
    '测试文档.txt',
    '繁體中文測試.txt',
    '日本語のファイル.txt',
    '한국어 문서.txt',
    'Straße über Öl.txt',
    '© 2023 — notes.txt',
  ])('leaves alone: %s', (name) => {
    for (const encoding of ['auto', 'windows1252', 'gb18030'] as const) {
      expect(repair(name, encoding)).toMatchObject({ newName: name, unrepaired: null })
    }
  })
})
