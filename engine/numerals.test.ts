import { describe, expect, it } from 'vitest'
import { toChineseNumeral, toLetterSequence, toRomanNumeral } from './index'

describe('toChineseNumeral', () => {
  it.each([
    [0, '零', '零'],
    [10, '十', '壹拾'],
    [15, '十五', '壹拾伍'],
    [101, '一百零一', '壹佰零壹'],
    [110, '一百一十', '壹佰壹拾'],
    [1010, '一千零一十', '壹仟零壹拾'],
    [10001, '一万零一', '壹万零壹'],
    [10010, '一万零一十', '壹万零壹拾'],
    [100000, '十万', '壹拾万'],
    [150000, '十五万', '壹拾伍万'],
    [100010000, '一亿零一万', '壹亿零壹万'],
    [100001000, '一亿一千', '壹亿壹仟'],
    [100000100, '一亿零一百', '壹亿零壹佰'],
    [203040506, '二亿零三百零四万零五百零六', '贰亿零叁佰零肆万零伍佰零陆'],
    [1000100000000, '一兆零一亿', '壹兆零壹亿'],
  ])('writes %d as %s and %s', (n, everyday, financial) => {
    expect(toChineseNumeral(n, false)).toBe(everyday)
    expect(toChineseNumeral(n, true)).toBe(financial)
  })

  it('writes numbers up to 10^16 − 1 and refuses larger ones', () => {
    // 10^16 − 1 is not a double, so the limit itself is checked with bigints.
    expect(toChineseNumeral(10n ** 16n - 1n, false)).toBe(
      '九千九百九十九兆九千九百九十九亿九千九百九十九万九千九百九十九',
    )
    expect(toChineseNumeral(10n ** 16n, false)).toBe('数字过大')
    expect(toChineseNumeral(1e16, true)).toBe('数字过大')
    expect(toChineseNumeral(Number.MAX_SAFE_INTEGER, false)).toBe(
      '九千零七兆一千九百九十二亿五千四百七十四万零九百九十一',
    )
  })
})

describe('toLetterSequence', () => {
  it.each([
    [0, ''],
    [-3, ''],
    [1, 'a'],
    [26, 'z'],
    [27, 'aa'],
    [52, 'az'],
    [53, 'ba'],
    [702, 'zz'],
    [703, 'aaa'],
  ])('writes %d as "%s"', (n, letters) => {
    expect(toLetterSequence(n, false)).toBe(letters)
    expect(toLetterSequence(n, true)).toBe(letters.toUpperCase())
  })
})

describe('toRomanNumeral', () => {
  it.each([
    [0, ''],
    [1, 'I'],
    [4, 'IV'],
    [9, 'IX'],
    [14, 'XIV'],
    [3999, 'MMMCMXCIX'],
    [4000, 'MV\u0305'],
    [9000, 'MX\u0305'],
    [2_000_000, 'M\u0305M\u0305'],
    [4_000_000, 'C\u033FD\u033F'],
    [9_000_000, 'C\u033FM\u033F'],
    [100_000_000, 'M\u033F'.repeat(10)],
    [100_000_001, '数字过大'],
  ])('writes %d as "%s"', (n, roman) => {
    expect(toRomanNumeral(n)).toBe(roman)
  })
})
