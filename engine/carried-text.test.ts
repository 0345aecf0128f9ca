import { beforeAll, describe, expect, test } from 'vitest'
import {
  carriedText,
  holdsRawBytes,
  shownText,
  textByteLength,
  textBytes,
  textBytesInHex,
} from './carried-text'
import {
  ConversionCache,
  createDefaultRuleSet,
  prepareCharacterConversion,
  prepareRenameEngine,
  RenameEngine,
  type RuleSet,
} from './index'

// "测试" in GBK: B2 E2 CA D4, none of it valid UTF-8.
const GBK_TEST = carriedText(Uint8Array.of(0xb2, 0xe2, 0xca, 0xd4))
const NAME = `${GBK_TEST}_abc 12.txt`

describe('carried text', () => {
  test('an escape stands for its byte, the rest is UTF-8', () => {
    expect(GBK_TEST).toBe('\uDCB2\uDCE2\uDCCA\uDCD4')
    expect(textBytesInHex(`${GBK_TEST}é😀.txt`)).toBe('B2 E2 CA D4 C3 A9 F0 9F 98 80 2E 74 78 74')
    expect(textByteLength(NAME)).toBe(4 + 11)
    const bytes = Uint8Array.of(0x61, 0xff, 0xe6, 0xb5, 0x8b, 0xe6, 0xb5, 0x2e)
    expect(textBytes(carriedText(bytes))).toEqual(bytes)
  })

  test.each([
    [GBK_TEST, true, '����'],
    ['plain.txt', false, 'plain.txt'],
    // The low half of a real character (U+1F680 is D83D DE80) is no escape.
    ['🚀.txt', false, '🚀.txt'],
    ['\uD83D\uDC80', false, '\uD83D\uDC80'],
    ['a\uDC80\uD83D\uDC80', true, 'a\uFFFD\uD83D\uDC80'],
  ])('%s holds raw bytes: %s, shown as %s', (text, raw, shown) => {
    expect(holdsRawBytes(text)).toBe(raw)
    expect(shownText(text)).toBe(shown)
  })
})

/** The rule set with one rule on, set as `settings` say. */
function withRule<K extends keyof RuleSet>(rule: K, settings: Partial<RuleSet[K]>): RuleSet {
  const rules = createDefaultRuleSet()
  Object.assign(rules[rule] as object, { enabled: true }, settings)
  return rules
}

beforeAll(async () => {
  await prepareRenameEngine()
  const rule = createDefaultRuleSet().convert
  Object.assign(rule, { enabled: true, scriptEnabled: true, pinyinEnabled: true })
  await prepareCharacterConversion(rule)
}, 60_000)

// Each rule, on a name that is not UTF-8: the raw bytes stay where they were, untouched.
describe('every rule carries the raw bytes of a name', () => {
  test.each([
    [
      'replace',
      withRule('replace', { searchText: 'abc', replaceText: '新' }),
      `${GBK_TEST}_新 12.txt`,
    ],
    [
      'replace frontN',
      withRule('replace', { type: 'frontN', count: 2, replaceText: 'x' }),
      `x\uDCCA\uDCD4_abc 12.txt`,
    ],
    ['insert', withRule('insert', { text: '照片_' }), `照片_${NAME}`],
    [
      'insert sequence',
      withRule('insert', { type: 'sequence', position: 'end', digits: 2 }),
      `${GBK_TEST}_abc 1201.txt`,
    ],
    ['padding', withRule('sequence', { targetLength: 3 }), `${GBK_TEST}_abc 012.txt`],
    [
      'regex',
      withRule('regex', { pattern: '_(\\w+)', replacement: '-$1' }),
      `${GBK_TEST}-abc 12.txt`,
    ],
    [
      'regex over them',
      withRule('regex', { pattern: '^(.+?)_', replacement: '[$1]' }),
      `[${GBK_TEST}]abc 12.txt`,
    ],
    [
      'regex, ignoring case',
      withRule('regex', { pattern: 'ABC', replacement: 'd', ignoreCase: true }),
      `${GBK_TEST}_d 12.txt`,
    ],
    [
      'script',
      withRule('customJS', { code: 'function rename({ name }) { return "J_" + name }' }),
      `J_${NAME}`,
    ],
    [
      'template',
      withRule('newName', { template: '<name:upper>_<###>' }),
      `${GBK_TEST}_ABC 12_001.txt`,
    ],
    ['简繁转换', withRule('convert', { scriptEnabled: true, scriptConversion: 's2t' }), NAME],
    ['拼音', withRule('convert', { pinyinEnabled: true }), NAME],
    [
      '全角',
      withRule('convert', { widthEnabled: true, widthConversion: 'toFull' }),
      `${GBK_TEST}＿ａｂｃ\u3000１２.txt`,
    ],
    [
      '中文数字',
      withRule('convert', { numeralEnabled: true, numeralConversion: 'toChinese' }),
      `${GBK_TEST}_abc 十二.txt`,
    ],
    [
      '大写',
      withRule('convert', { caseEnabled: true, letterCase: 'upper' }),
      `${GBK_TEST}_ABC 12.txt`,
    ],
    [
      '首字母大写',
      withRule('convert', { caseEnabled: true, letterCase: 'titleCase' }),
      `${GBK_TEST}_Abc 12.txt`,
    ],
  ] as const)('%s', (_, rules, expected) => {
    const engine = new RenameEngine(rules, {
      nameSystem: 'posix',
      conversionCache: new ConversionCache(),
    })
    expect(textBytesInHex(engine.processFileName(NAME, 0, 0))).toBe(textBytesInHex(expected))
  })
})
