import type { SequenceRule } from './rule-set'
import { numberField } from './rule-set'

/**
 * Pads the `groupIndex`-th run of ASCII digits (counted from 1) of the base name b to
 * `targetLength` code units with `fillChar`. Longer runs are never cut; a missing run or an
 * empty `fillChar` leaves b as it is.
 */
export function padDigitGroup(b: string, rule: SequenceRule): string {
  const groupIndex = numberField(rule.groupIndex)
  const fill = rule.fillChar
  if (groupIndex <= 0 || fill === '') return b

  let runs = 0
  let i = 0
  const length = b.length
  while (i < length) {
    if (!isAsciiDigit(b.charCodeAt(i))) {
      i++
      continue
    }
    const start = i
    while (i < length && isAsciiDigit(b.charCodeAt(i))) i++
    if (++runs !== groupIndex) continue
    const missing = numberField(rule.targetLength) - (i - start)
    if (missing <= 0) return b
    const padding = fill.repeat(Math.ceil(missing / fill.length)).slice(0, missing)
    return b.slice(0, start) + padding + b.slice(start)
  }
  return b
}

function isAsciiDigit(code: number): boolean {
  return code >= 48 && code <= 57
}
