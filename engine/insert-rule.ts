import type { InsertRule } from './rule-set'
import { numberField } from './rule-set'
import { toChineseNumeral, toLetterSequence, toRomanNumeral } from './numerals'

/** The running number n written in the rule's number system. */
export function formatRunningNumber(rule: InsertRule, n: number): string {
  switch (rule.sequenceType) {
    case 'arabic':
      return String(n).padStart(numberField(rule.digits), '0')
    case 'chineseSmall':
      return toChineseNumeral(n, false)
    case 'chineseBig':
      return toChineseNumeral(n, true)
    case 'englishLower':
      return toLetterSequence(n, false)
    case 'englishUpper':
      return toLetterSequence(n, true)
    case 'roman':
      return toRomanNumeral(n)
    default:
      return String(n)
  }
}

/** The piece that the insert rule puts into the name of the file at `index`. */
export function insertPiece(rule: InsertRule, index: number): string {
  switch (rule.type) {
    case 'text':
      return rule.text
    case 'sequence':
      return (
        rule.prefix + formatRunningNumber(rule, numberField(rule.startNumber) + index) + rule.suffix
      )
    default:
      return ''
  }
}

/** Puts the piece into the working text v where the rule's `position` says. */
export function insertAt(v: string, piece: string, rule: InsertRule): string {
  const length = v.length
  let at: number
  switch (rule.position) {
    case 'start':
      return piece + v
    case 'end':
      return v + piece
    case 'afterN':
      at = Math.min(numberField(rule.charPosition), length)
      break
    case 'beforeN':
      at = length - Math.min(numberField(rule.charPosition), length)
      break
    case 'afterString':
      at = v.indexOf(rule.searchString)
      if (at < 0) return v
      at += rule.searchString.length
      break
    case 'beforeString':
      at = v.indexOf(rule.searchString)
      if (at < 0) return v
      break
    default:
      return v
  }
  // A negative character position counts as the start; so does a count beyond the end for beforeN.
  at = Math.max(0, Math.min(at, length))
  return v.slice(0, at) + piece + v.slice(at)
}
