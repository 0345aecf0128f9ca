// Whether a number typed into a field is the number the program holds. A field keeps a double,
// which holds every integer up to 2^53 and about 17 significant digits; a longer entry is
// rounded, and the field must say so rather than change the number silently.

interface Decimal {
  negative: boolean
  /** Significant digits, without leading or trailing zeros; empty for zero. */
  digits: string
  /** Position of the decimal point, counted from the start of `digits`. */
  point: number
}

const DECIMAL = /^\s*([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?\s*$/

function readDecimal(text: string): Decimal | null {
  const match = DECIMAL.exec(text)
  if (!match) return null
  const [, sign = '', whole = '', fraction = '', exponent = '0'] = match
  if (whole === '' && fraction === '') return null
  const all = whole + fraction
  const leading = all.length - all.replace(/^0+/, '').length
  const digits = all.slice(leading).replace(/0+$/, '')
  return {
    negative: sign === '-' && digits !== '',
    digits,
    point: whole.length - leading + Number(exponent),
  }
}

/**
 * True when `value` is exactly the decimal number written in `text`. False for a text that is
 * not a plain decimal number, and for one that the value only approximates.
 */
export function isHeldExactly(text: string, value: number): boolean {
  if (!Number.isFinite(value)) return false
  const typed = readDecimal(text)
  const held = readDecimal(String(value))
  if (typed === null || held === null) return false
  if (typed.digits === '' || held.digits === '') return typed.digits === held.digits
  return (
    typed.negative === held.negative && typed.digits === held.digits && typed.point === held.point
  )
}
