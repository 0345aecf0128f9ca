// 中文数字: Chinese numerals to Arabic ones and back.
//
// To Arabic, a run of numeral characters is read
// - digit by digit when it has no unit: 二〇二三 and 二零二三 are 2023;
// - by its units otherwise: 十二 is 12, 一百零五 105, 壹佰贰拾叁 123, 三万五千 35000, and, as
//   people say it, 一百五 is 150 and 两万五 25000;
// - and left as it is when it is no number: a lone 零, 〇 or 两, a run that starts with a unit
//   other than 十 (百科, 千万), a digit right after a digit beside units (一二百).
// Words in which numerals are no number are left alone (NOT_NUMBERS). The list is short on
// purpose: it holds the everyday words whose numeral a user would not want changed in a name,
// not every idiom.
//
// To Chinese, a run of ASCII digits is written with the insert rule's numerals (12 is 十二); a run
// with a leading zero, or too long for the numerals, digit by digit (007 is 零零七).

import type { NumeralConversion } from '../rule-set'
import { toChineseNumeral } from '../numerals'

/** Words whose numerals are no numbers, left alone by 中文数字→阿拉伯数字. */
export const NOT_NUMBERS: readonly string[] = [
  '一些',
  '一样',
  '一起',
  '一切',
  '一定',
  '一直',
  '一般',
  '一点',
  '一下',
  '一会',
  '一旦',
  '一致',
  '一同',
  '统一',
  '唯一',
  '万一',
  '之一',
  '十分',
  '十足',
]

const DIGITS: Record<string, number> = {
  零: 0,
  〇: 0,
  一: 1,
  壹: 1,
  二: 2,
  贰: 2,
  貳: 2,
  两: 2,
  兩: 2,
  三: 3,
  叁: 3,
  參: 3,
  叄: 3,
  四: 4,
  肆: 4,
  五: 5,
  伍: 5,
  六: 6,
  陆: 6,
  陸: 6,
  七: 7,
  柒: 7,
  八: 8,
  捌: 8,
  九: 9,
  玖: 9,
}
const SMALL_UNITS: Record<string, bigint> = {
  十: 10n,
  拾: 10n,
  百: 100n,
  佰: 100n,
  千: 1000n,
  仟: 1000n,
}
const BIG_UNITS: Record<string, bigint> = {
  万: 10n ** 4n,
  萬: 10n ** 4n,
  亿: 10n ** 8n,
  億: 10n ** 8n,
}

const isNumeral = (c: string) => c in DIGITS || c in SMALL_UNITS || c in BIG_UNITS
const isZero = (c: string) => DIGITS[c] === 0
const isTwo = (c: string) => c === '两' || c === '兩'

/** The value of a run with units, or null when it is not a number. */
function readWithUnits(run: readonly string[]): bigint | null {
  let total = 0n
  let section = 0n
  let digit: bigint | null = null
  // The unit written last, and whether a zero came after it: 一百五 is 150, 一百零五 105.
  let lastUnit = 0n
  let zeroSinceUnit = false
  let previous: 'digit' | 'zero' | 'small' | 'big' | null = null
  for (const c of run) {
    if (c in DIGITS) {
      if (previous === 'digit') return null
      if (isZero(c)) {
        zeroSinceUnit = true
        previous = 'zero'
      } else {
        digit = BigInt(DIGITS[c] as number)
        previous = 'digit'
      }
    } else if (c in SMALL_UNITS) {
      const unit = SMALL_UNITS[c] as bigint
      if (previous === 'small') return null
      if (section > 0n && lastUnit !== 0n && lastUnit <= unit && previous !== 'big') return null
      // A ten with no digit before it is one ten (十二 is 12, 一百零十 110); other units need one.
      if (digit === null && (unit !== 10n || previous === 'big')) return null
      section += (digit ?? 1n) * unit
      digit = null
      lastUnit = unit
      zeroSinceUnit = false
      previous = 'small'
    } else {
      const unit = BIG_UNITS[c] as bigint
      if (previous === null || previous === 'big') return null
      const value = section + (digit ?? 0n)
      if (unit === 10n ** 8n) total = (total + value) * unit
      else total += value * unit
      section = 0n
      digit = null
      lastUnit = unit
      zeroSinceUnit = false
      previous = 'big'
    }
  }
  if (digit !== null) {
    // As people say it: a digit right after a unit of a hundred or more counts one unit lower.
    section += !zeroSinceUnit && lastUnit >= 100n ? digit * (lastUnit / 10n) : digit
  }
  return total + section
}

function convertRun(run: readonly string[]): string | null {
  const hasUnits = run.some((c) => !(c in DIGITS))
  if (!hasUnits) {
    if (run.length === 1) {
      const c = run[0] as string
      return isZero(c) || isTwo(c) ? null : String(DIGITS[c])
    }
    if (run.some(isTwo)) return null
    return run.map((c) => String(DIGITS[c])).join('')
  }
  const first = run[0] as string
  if (!(first in DIGITS) && SMALL_UNITS[first] !== 10n) return null
  const value = readWithUnits(run)
  return value === null ? null : value.toString()
}

function notNumberAt(text: string, i: number): string | undefined {
  return NOT_NUMBERS.find((word) => text.startsWith(word, i))
}

function toArabic(text: string): string {
  const chars = [...text]
  let result = ''
  let offset = 0 // in code units, for the word check
  let i = 0
  while (i < chars.length) {
    const word = notNumberAt(text, offset)
    if (word !== undefined) {
      result += word
      i += [...word].length
      offset += word.length
      continue
    }
    if (!isNumeral(chars[i] as string)) {
      result += chars[i]
      offset += (chars[i] as string).length
      i++
      continue
    }
    const run: string[] = []
    while (
      i < chars.length &&
      isNumeral(chars[i] as string) &&
      notNumberAt(text, offset) === undefined
    ) {
      run.push(chars[i] as string)
      offset += (chars[i] as string).length
      i++
    }
    result += convertRun(run) ?? run.join('')
  }
  return result
}

const CHINESE_DIGITS = '零一二三四五六七八九'
const LONGEST_NUMERAL = 16

function toChinese(text: string): string {
  return text.replace(/[0-9]+/g, (run) => {
    if ((run.length > 1 && run[0] === '0') || run.length > LONGEST_NUMERAL) {
      return [...run].map((d) => CHINESE_DIGITS[Number(d)]).join('')
    }
    return toChineseNumeral(BigInt(run), false)
  })
}

export function convertNumerals(text: string, conversion: NumeralConversion): string {
  return conversion === 'toArabic' ? toArabic(text) : toChinese(text)
}
