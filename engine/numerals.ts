// Number systems of the insert rule's running number.

export const NUMBER_TOO_LARGE = '数字过大'

const CHINESE_DIGITS = ['零', '一', '二', '三', '四', '五', '六', '七', '八', '九']
const CHINESE_BIG_DIGITS = ['零', '壹', '贰', '叁', '肆', '伍', '陆', '柒', '捌', '玖']
// Units of the thousands, hundreds, tens and units digit of a group of four.
const CHINESE_POSITION_UNITS = ['千', '百', '十', '']
const CHINESE_BIG_POSITION_UNITS = ['仟', '佰', '拾', '']
// Units of the groups of four digits, from the rightmost group.
const CHINESE_GROUP_UNITS = ['', '万', '亿', '兆']
const CHINESE_LIMIT = 10n ** 16n

/**
 * The decimal digits of a whole number given as a number or a bigint, or null when it is not
 * a whole number of 0 or more. A bigint lets callers reach past 2^53, where 10^16 − 1 and
 * 10^16 are the same double.
 */
function wholeDigits(n: number | bigint): string | null {
  if (typeof n === 'bigint') return n < 0n ? null : n.toString()
  if (!Number.isInteger(n) || n < 0) return null
  return BigInt(n).toString()
}

/**
 * Writes n in Chinese numerals, everyday ones or, with `big`, the financial ones. From 10^16
 * on the text is "数字过大".
 */
export function toChineseNumeral(n: number | bigint, big: boolean): string {
  const digits = wholeDigits(n)
  if (digits === null) return String(n)
  if (BigInt(digits) >= CHINESE_LIMIT) return NUMBER_TOO_LARGE
  if (digits === '0') return '零'

  const numerals = big ? CHINESE_BIG_DIGITS : CHINESE_DIGITS
  const positionUnits = big ? CHINESE_BIG_POSITION_UNITS : CHINESE_POSITION_UNITS
  // Left-pad to whole groups so that every group has four digits.
  const padded = digits.padStart(Math.ceil(digits.length / 4) * 4, '0')
  const groupCount = padded.length / 4
  let text = ''
  for (let g = 0; g < groupCount; g++) {
    const group = padded.slice(g * 4, g * 4 + 4)
    if (group === '0000') continue
    // A zero marks itself pending only within its group; the leftmost group's padding is no zero.
    let zeroPending = false
    const firstWritten = g === 0 ? 4 - (digits.length - (groupCount - 1) * 4) : 0
    for (let p = firstWritten; p < 4; p++) {
      const digit = group.charCodeAt(p) - 48
      if (digit === 0) {
        zeroPending = true
        continue
      }
      if (zeroPending) text += '零'
      zeroPending = false
      text += numerals[digit]! + positionUnits[p]!
    }
    text += CHINESE_GROUP_UNITS[groupCount - 1 - g]!
  }
  if (!big && text.startsWith('一十')) text = text.slice(1)
  return text
}

/** Writes n in bijective base 26: 1 is a, 26 z, 27 aa, 703 aaa. 0 or less gives an empty text. */
export function toLetterSequence(n: number | bigint, upper: boolean): string {
  const base = upper ? 65 : 97
  let text = ''
  if (typeof n === 'bigint') {
    while (n > 0n) {
      n -= 1n
      text = String.fromCharCode(base + Number(n % 26n)) + text
      n /= 26n
    }
    return text
  }
  n = Math.floor(n)
  while (n > 0) {
    n -= 1
    text = String.fromCharCode(base + (n % 26)) + text
    n = Math.floor(n / 26)
  }
  return text
}

const OVERLINE = '\u0305'
const DOUBLE_OVERLINE = '\u033F'
const ROMAN_LIMIT = 100_000_000

const ROMAN_TABLE: ReadonlyArray<readonly [number, string]> = [
  [10_000_000, 'M' + DOUBLE_OVERLINE],
  [9_000_000, 'C' + DOUBLE_OVERLINE + 'M' + DOUBLE_OVERLINE],
  [5_000_000, 'D' + DOUBLE_OVERLINE],
  [4_000_000, 'C' + DOUBLE_OVERLINE + 'D' + DOUBLE_OVERLINE],
  [1_000_000, 'M' + OVERLINE],
  [900_000, 'C' + OVERLINE + 'M' + OVERLINE],
  [500_000, 'D' + OVERLINE],
  [400_000, 'C' + OVERLINE + 'D' + OVERLINE],
  [100_000, 'C' + OVERLINE],
  [90_000, 'X' + OVERLINE + 'C' + OVERLINE],
  [50_000, 'L' + OVERLINE],
  [40_000, 'X' + OVERLINE + 'L' + OVERLINE],
  [10_000, 'X' + OVERLINE],
  [9_000, 'M' + 'X' + OVERLINE],
  [5_000, 'V' + OVERLINE],
  [4_000, 'M' + 'V' + OVERLINE],
  [1_000, 'M'],
  [900, 'CM'],
  [500, 'D'],
  [400, 'CD'],
  [100, 'C'],
  [90, 'XC'],
  [50, 'L'],
  [40, 'XL'],
  [10, 'X'],
  [9, 'IX'],
  [5, 'V'],
  [4, 'IV'],
  [1, 'I'],
]

/**
 * Writes n in Roman numerals, with overlined letters for thousands and double-overlined ones
 * for millions. Above 10^8 the text is "数字过大"; 0 or less gives an empty text.
 */
export function toRomanNumeral(n: number | bigint): string {
  if (n > ROMAN_LIMIT) return NUMBER_TOO_LARGE
  let rest = Math.floor(Number(n))
  if (rest <= 0) return ''
  let text = ''
  for (const [value, symbol] of ROMAN_TABLE) {
    while (rest >= value) {
      text += symbol
      rest -= value
    }
  }
  return text
}
