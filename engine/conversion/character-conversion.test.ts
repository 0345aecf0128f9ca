import { beforeAll, describe, expect, test } from 'vitest'
import {
  ConversionCache,
  createDefaultRuleSet,
  prepareCharacterConversion,
  RenameEngine,
  type ConvertRule,
  type NameSystem,
} from '../index'

/** The new name of `name` with only the conversion rule on, set as `settings` say. */
function convert(name: string, settings: Partial<ConvertRule>, nameSystem?: NameSystem): string {
  const rules = createDefaultRuleSet()
  Object.assign(rules.convert, { enabled: true }, settings)
  return new RenameEngine(rules, { nameSystem }).processFileName(name, 0, 0)
}

beforeAll(async () => {
  const rule = createDefaultRuleSet().convert
  Object.assign(rule, { enabled: true, pinyinEnabled: true, scriptEnabled: true })
  for (const scriptConversion of ['s2t', 's2tw', 's2twp', 's2hk', 't2s', 'tw2s', 'hk2s'] as const) {
    await prepareCharacterConversion({ ...rule, scriptConversion })
  }
}, 120_000)

describe('简繁转换', () => {
  test.each([
    ['s2t', '头发和软件.txt', '頭髮和軟件.txt'],
    ['s2tw', '头发和软件.txt', '頭髮和軟件.txt'],
    ['s2twp', '头发和软件.txt', '頭髮和軟體.txt'],
    ['s2hk', '着数.txt', '着數.txt'],
    ['t2s', '頭髮和軟件.txt', '头发和软件.txt'],
    ['tw2s', '軟體.txt', '软体.txt'],
    ['hk2s', '着數.txt', '着数.txt'],
    // Words decide the character: 干 becomes 乾, 幹 or stays by its word.
    ['s2t', '干燥 干部 若干.txt', '乾燥 幹部 若干.txt'],
  ] as const)('%s: %s → %s', (scriptConversion, name, expected) => {
    expect(convert(name, { scriptEnabled: true, scriptConversion })).toBe(expected)
  })

  test("the user's words come before the dictionaries and are not converted again", () => {
    const settings = { scriptEnabled: true, scriptConversion: 's2t' as const }
    expect(convert('干将莫邪.txt', settings)).not.toContain('干将')
    expect(
      convert('干将莫邪 头发.txt', {
        ...settings,
        customWords: '干将=干将\n莫邪 = 莫耶\nnot a pair',
      }),
    ).toBe('干将莫耶 頭髮.txt')
  })
})

describe('汉字转拼音', () => {
  test.each([
    ['重庆', 'chongqing'],
    ['重要', 'zhongyao'],
    ['银行', 'yinhang'],
    ['行走', 'xingzou'],
    ['长城', 'changcheng'],
    ['长大', 'zhangda'],
    ['音乐', 'yinyue'],
    ['快乐', 'kuaile'],
  ])('a word is read as a word: %s → %s', (word, reading) => {
    expect(convert(word, { pinyinEnabled: true })).toBe(reading)
  })

  const pinyin = { pinyinEnabled: true }
  test.each([
    [{}, '重庆 火锅第1集.mp4', 'chongqing huoguodi1ji.mp4'],
    [{ pinyinSeparator: 'space' }, '重庆火锅第1集.mp4', 'chong qing huo guo di 1 ji.mp4'],
    [{ pinyinSeparator: 'hyphen' }, '重庆abc', 'chong-qing-abc'],
    [{ pinyinSeparator: 'underscore' }, '重庆(live)', 'chong_qing(live)'],
    [{ pinyinTone: 'marks' }, '拼音', 'pīnyīn'],
    [{ pinyinTone: 'numbers', pinyinSeparator: 'space' }, '拼音', 'pin1 yin1'],
    [{ pinyinStyle: 'initials' }, '重庆火锅', 'cqhg'],
    [{ pinyinStyle: 'initials', pinyinCase: 'upper' }, '重庆火锅', 'CQHG'],
    [{ pinyinCase: 'capitalized' }, '重庆火锅', 'ChongQingHuoGuo'],
    [{ pinyinCase: 'upper', pinyinTone: 'marks' }, '绿色', 'LǛSÈ'],
    // Characters that are not Chinese stay as they are, emoji and full-width letters too.
    [{ pinyinSeparator: 'space' }, '😀女 ＡＢ.txt', '😀nü ＡＢ.txt'],
  ] as const)('%o: %s → %s', (options, name, expected) => {
    expect(convert(name, { ...pinyin, ...options })).toBe(expected)
  })

  // Names of Chinese words and characters without a reading (〇, 𠀀 beyond the BMP), letters,
  // digits, signs and emoji side by side, in every order a small generator gives.
  const PARTS = ['重庆', '银行', '女', 'a', 'B1', ' ', '-', '😀', 'ＡＢ', '𠀀', '〇', '_', '.x']
  const mixedNames = Array.from({ length: 60 }, (_, n) => {
    let name = ''
    for (let k = 0, seed = n * 7 + 3; k < 1 + (n % 5); k++, seed = (seed * 31 + 11) % 97)
      name += PARTS[seed % PARTS.length]
    return name
  })
  const shapes = ['none', 'space', 'hyphen'].flatMap((pinyinSeparator) =>
    ['full', 'initials'].flatMap((pinyinStyle) =>
      ['lower', 'capitalized'].flatMap((pinyinCase) =>
        ['none', 'marks'].map((pinyinTone) => ({
          pinyinSeparator,
          pinyinStyle,
          pinyinCase,
          pinyinTone,
        })),
      ),
    ),
  ) as Partial<ConvertRule>[]
  test.each(shapes)('%o: without user readings as with ones that match nothing', (options) => {
    for (const name of mixedNames) {
      expect(convert(name, { ...pinyin, ...options }), name).toBe(
        convert(name, { ...pinyin, ...options, customReadings: '未见之词=wei jian zhi ci' }),
      )
    }
  })

  test.each([
    ['重庆=chong qing', {}, '重庆', 'chongqing'],
    ['重庆=zhong4 qing4', { pinyinTone: 'marks' }, '重庆银行', 'zhòngqìngyínháng'],
    ['重庆=zhòng qìng', { pinyinTone: 'numbers' }, '重庆', 'zhong4qing4'],
    ['重庆=zhòng qìng', {}, '重庆', 'zhongqing'],
    ['重=zhong\n重庆=chong qing', { pinyinStyle: 'initials' }, '重庆重', 'cqz'],
  ] as const)('the user reading %j with %o: %s → %s', (customReadings, options, name, expected) => {
    expect(convert(name, { ...pinyin, ...options, customReadings })).toBe(expected)
  })
})

describe('全角/半角', () => {
  test.each([
    ['toHalf', 'posix', 'ＡＢＣ１２３！（ｘ）　ｙ.txt', 'ABC123!(x) y.txt'],
    ['toFull', 'posix', 'ABC 123!', 'ＡＢＣ　１２３！'],
    // Not compatibility forms: circled digits and the trade mark sign stay.
    ['toHalf', 'posix', '①™ＡⅫ', '①™AⅫ'],
    ['toFull', 'posix', '①™A', '①™Ａ'],
    // What the file system would take as a folder or refuse keeps its full width.
    ['toHalf', 'posix', 'ａ／ｂ：ｃ', 'a／b:c'],
    ['toHalf', 'windows', 'ａ／ｂ：ｃ＊？＂＜＞｜＼', 'a／b：c＊？＂＜＞｜＼'],
  ] as const)('%s on %s: %s → %s', (widthConversion, system, name, expected) => {
    expect(convert(name, { widthEnabled: true, widthConversion, processExt: true }, system)).toBe(
      expected,
    )
  })
})

describe('中文数字', () => {
  test.each([
    ['第十二集', '第12集'],
    ['第十集', '第10集'],
    ['第二十集', '第20集'],
    ['一百零五', '105'],
    ['一百一十', '110'],
    ['一百五', '150'],
    ['两百', '200'],
    ['三万五千', '35000'],
    ['两万五', '25000'],
    ['一亿二千万', '120000000'],
    ['二〇二三年', '2023年'],
    ['二零二三年', '2023年'],
    ['壹佰贰拾叁', '123'],
    ['第一集', '第1集'],
    // Not numbers, or words whose numerals are no number.
    ['一些', '一些'],
    ['十分好看', '十分好看'],
    ['唯一的第一次', '唯一的第1次'],
    ['零食', '零食'],
    ['两个', '两个'],
    ['百科', '百科'],
    ['千万', '千万'],
    ['一二百', '一二百'],
    ['十百', '十百'],
  ])('to Arabic: %s → %s', (name, expected) => {
    expect(convert(name, { numeralEnabled: true })).toBe(expected)
  })

  test.each([
    ['第12集', '第十二集'],
    ['第10集', '第十集'],
    ['105', '一百零五'],
    ['2023年', '二千零二十三年'],
    ['007', '零零七'],
    ['12345678901234567890', '一二三四五六七八九零一二三四五六七八九零'],
  ])('to Chinese: %s → %s', (name, expected) => {
    expect(convert(name, { numeralEnabled: true, numeralConversion: 'toChinese' })).toBe(expected)
  })
})

describe('大小写', () => {
  test.each([
    ['lower', 'My HOLIDAY-photo_01 (Live).JPG', 'my holiday-photo_01 (live).JPG'],
    ['upper', 'My holiday straße.jpg', 'MY HOLIDAY STRASSE.jpg'],
    ['titleCase', 'my HOLIDAY-photo_01 (live).2nd.jpg', 'My Holiday-Photo_01 (Live).2nd.jpg'],
    ['sentenceCase', '01 - MY Holiday PHOTO.jpg', '01 - My holiday photo.jpg'],
    ['upper', '中文 ǆ', '中文 Ǆ'],
  ] as const)('%s: %s → %s', (letterCase, name, expected) => {
    expect(convert(name, { caseEnabled: true, letterCase })).toBe(expected)
  })
})

describe('the rule', () => {
  test.each([
    [false, 'photo.JPG', 'PHOTO.JPG'],
    [true, 'photo.jpg', 'PHOTO.JPG'],
    [false, 'README', 'README'],
    [false, '.profile', '.profile'],
  ])('同时处理后缀名 %s: %s → %s', (processExt, name, expected) => {
    expect(convert(name, { processExt, caseEnabled: true, letterCase: 'upper' })).toBe(expected)
  })

  test('off, or on with no conversion switched on, changes nothing', () => {
    expect(convert('頭髮 第十二集 ＡＢ.txt', {})).toBe('頭髮 第十二集 ＡＢ.txt')
    const rules = createDefaultRuleSet()
    Object.assign(rules.convert, { caseEnabled: true, letterCase: 'upper' })
    expect(new RenameEngine(rules).processFileName('ab.txt', 0, 0)).toBe('ab.txt')
  })

  test.each([
    // 简繁 before 拼音: the Traditional name is read after it became Simplified.
    [{ scriptEnabled: true, scriptConversion: 't2s', pinyinEnabled: true }, '重慶', 'chongqing'],
    // 拼音 before 大小写.
    [
      { pinyinEnabled: true, caseEnabled: true, letterCase: 'titleCase' },
      '重庆 火锅',
      'Chongqing Huoguo',
    ],
    // 全角/半角 before 中文数字.
    [
      { widthEnabled: true, numeralEnabled: true, numeralConversion: 'toChinese' },
      '第１２集',
      '第十二集',
    ],
    // 拼音 before 中文数字: the numerals were read as syllables first.
    [{ pinyinEnabled: true, numeralEnabled: true }, '十二', 'shier'],
  ] as const)('operations in their order: %o on %s', (settings, name, expected) => {
    expect(convert(name, settings)).toBe(expected)
  })

  test('runs after the six rules, on the name they made', () => {
    const rules = createDefaultRuleSet()
    Object.assign(rules.newName, { enabled: true, template: '第<#>集' })
    Object.assign(rules.convert, {
      enabled: true,
      numeralEnabled: true,
      numeralConversion: 'toChinese',
    })
    expect(new RenameEngine(rules).processFileName('x.mp4', 11, 0)).toBe('第十二集.mp4')
  })

  test('a cache kept across passes gives each position the result of the name now there', () => {
    const rules = createDefaultRuleSet()
    Object.assign(rules.convert, { enabled: true, caseEnabled: true, letterCase: 'upper' })
    const conversionCache = new ConversionCache()
    const pass = (names: string[]) => {
      const engine = new RenameEngine(rules, { conversionCache })
      return names.map((name, index) => engine.processFileName(name, index, 0))
    }
    expect(pass(['a.txt', 'b.txt', 'a.txt'])).toEqual(['A.txt', 'B.txt', 'A.txt'])
    // The names change places, one is new, and one place is gone.
    expect(pass(['b.txt', 'c.txt'])).toEqual(['B.txt', 'C.txt'])
    expect(pass(['b.txt', 'c.txt', 'a.txt'])).toEqual(['B.txt', 'C.txt', 'A.txt'])
    // A keystroke, taken back, and typed again.
    expect(pass(['bx.txt', 'cx.txt', 'ax.txt'])).toEqual(['BX.txt', 'CX.txt', 'AX.txt'])
    expect(pass(['b.txt', 'c.txt', 'a.txt'])).toEqual(['B.txt', 'C.txt', 'A.txt'])
    expect(pass(['bx.txt', 'cx.txt', 'ax.txt'])).toEqual(['BX.txt', 'CX.txt', 'AX.txt'])
    expect(pass(['b', 'bx.txt', 'c.txt'])).toEqual(['B', 'BX.txt', 'C.txt'])
    rules.convert.letterCase = 'lower'
    expect(pass(['B.txt', 'c.txt', 'A.txt'])).toEqual(['b.txt', 'c.txt', 'a.txt'])
  })

  const settingFields = Object.keys(createDefaultRuleSet().convert).filter(
    (field) => field !== 'enabled',
  ) as (keyof ConvertRule)[]
  test.each(settingFields)('a kept result is forgotten when %s alone changes', (field) => {
    const rule = createDefaultRuleSet().convert
    const cache = new ConversionCache()
    cache.settle(rule, 'posix')
    cache.set('a.txt', 0, 'kept.txt')
    cache.settle({ ...rule }, 'posix')
    expect(cache.get('a.txt', 0)).toBe('kept.txt')
    const value = rule[field]
    const changed = { ...rule, [field]: typeof value === 'boolean' ? !value : `${value}x` }
    cache.settle(changed, 'posix')
    expect(cache.get('a.txt', 0)).toBeUndefined()
  })

  test('a cache kept across engines gives new results once the settings change', () => {
    const rules = createDefaultRuleSet()
    Object.assign(rules.convert, { enabled: true, caseEnabled: true, letterCase: 'upper' })
    const conversionCache = new ConversionCache()
    expect(new RenameEngine(rules, { conversionCache }).processFileName('ab.txt', 0, 0)).toBe(
      'AB.txt',
    )
    rules.convert.letterCase = 'titleCase'
    expect(new RenameEngine(rules, { conversionCache }).processFileName('ab.txt', 0, 0)).toBe(
      'Ab.txt',
    )
    rules.convert.pinyinEnabled = true
    rules.convert.customReadings = ''
    expect(new RenameEngine(rules, { conversionCache }).processFileName('行走.txt', 0, 0)).toBe(
      'Xingzou.txt',
    )
    rules.convert.customReadings = '行走=hang zou'
    expect(new RenameEngine(rules, { conversionCache }).processFileName('行走.txt', 0, 0)).toBe(
      'Hangzou.txt',
    )
  })
})
