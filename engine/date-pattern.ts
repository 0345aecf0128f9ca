// The date pattern language of the naming template's date and time placeholders.
//
// A pattern is read in two passes. The first pass writes the week, quarter, ordinal, epoch and
// 1-to-24 hour fields, and keeps bracketed text for the second pass; the second pass writes the
// calendar and clock fields and the bracketed text. Ordinals leave the first pass inside
// brackets, so "Do" on the 20th reaches the second pass as "[20th]".
//
// Both passes depend only on the pattern, never on the values written, so a pattern is compiled
// once into a list of texts and fields and then filled in for every instant.

/** A pattern asked for a field that the formatter does not write. */
export class DatePatternError extends Error {
  constructor(
    readonly token: string,
    readonly pattern: string,
  ) {
    super(`日期格式 "${pattern}" 含有不支持的标记 "${token}"（不支持 ISO 周与时区名称）`)
    this.name = 'DatePatternError'
  }
}

type FirstPassField = 'Q' | 'wo' | 'ww' | 'w' | 'gggg' | 'Do' | 'X' | 'x' | 'kk' | 'k'

type SecondPassField =
  | 'YYYY'
  | 'YYY'
  | 'YY'
  | 'Y'
  | 'MMMM'
  | 'MMM'
  | 'MM'
  | 'M'
  | 'DD'
  | 'D'
  | 'dddd'
  | 'ddd'
  | 'dd'
  | 'd'
  | 'HH'
  | 'H'
  | 'hh'
  | 'h'
  | 'A'
  | 'a'
  | 'mm'
  | 'm'
  | 'ss'
  | 's'
  | 'SSS'
  | 'ZZ'
  | 'Z'

type Field = FirstPassField | SecondPassField

/** A compiled pattern: literal texts and fields, in order. */
type CompiledPattern = ReadonlyArray<string | { field: Field }>

/** What the first pass hands to the second: single characters and written-out fields. */
type Cell = string | { field: FirstPassField }

// First-pass tokens, tried in this order at every position.
const FIRST_PASS_TOKENS: ReadonlyArray<readonly [string, FirstPassField | null]> = [
  ['Q', 'Q'],
  ['wo', 'wo'],
  ['ww', 'ww'],
  ['w', 'w'],
  ['WW', null],
  ['W', null],
  ['GGGG', null],
  ['zzz', null],
  ['z', null],
  ['gggg', 'gggg'],
  ['Do', 'Do'],
  ['X', 'X'],
  ['x', 'x'],
  ['kk', 'kk'],
  ['k', 'k'],
]

// Second-pass letters and the lengths that each may take, longest first.
const SECOND_PASS_LENGTHS: Readonly<Record<string, readonly number[]>> = {
  Y: [4, 3, 2, 1],
  M: [4, 3, 2, 1],
  D: [2, 1],
  d: [4, 3, 2, 1],
  H: [2, 1],
  h: [2, 1],
  A: [1],
  a: [1],
  m: [2, 1],
  s: [2, 1],
  S: [3],
  Z: [2, 1],
}

const MONTH_NAMES = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
]
const WEEKDAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday']

/** The end of the bracketed text that starts at `start` (exclusive), or -1 when there is none. */
function bracketEnd(cells: ArrayLike<Cell>, start: number): number {
  if (cells[start] !== '[' || cells[start + 1] === ']') return -1
  for (let j = start + 1; j < cells.length; j++) {
    if (cells[j] === ']') return j + 1
  }
  return -1
}

function firstPass(pattern: string): Cell[] {
  const chars = Array.from({ length: pattern.length }, (_, i) => pattern.charAt(i))
  const cells: Cell[] = []
  let i = 0
  scan: while (i < chars.length) {
    const end = bracketEnd(chars, i)
    if (end >= 0) {
      // Kept as it is; the second pass writes it.
      for (; i < end; i++) cells.push(chars[i]!)
      continue
    }
    for (const [token, field] of FIRST_PASS_TOKENS) {
      if (!pattern.startsWith(token, i)) continue
      if (field === null) throw new DatePatternError(token, pattern)
      if (field === 'Do' || field === 'wo') cells.push('[', { field }, ']')
      else cells.push({ field })
      i += token.length
      continue scan
    }
    cells.push(chars[i]!)
    i++
  }
  return cells
}

function secondPass(cells: readonly Cell[]): CompiledPattern {
  const out: Array<string | { field: Field }> = []
  const pushText = (text: string) => {
    const last = out.length - 1
    if (last >= 0 && typeof out[last] === 'string') out[last] += text
    else out.push(text)
  }
  const pushCell = (cell: Cell) => (typeof cell === 'string' ? pushText(cell) : out.push(cell))

  let i = 0
  while (i < cells.length) {
    const cell = cells[i]!
    const end = bracketEnd(cells, i)
    if (end >= 0) {
      for (let j = i + 1; j < end - 1; j++) pushCell(cells[j]!)
      i = end
      continue
    }
    const lengths = typeof cell === 'string' ? SECOND_PASS_LENGTHS[cell] : undefined
    if (typeof cell !== 'string' || lengths === undefined) {
      pushCell(cell)
      i++
      continue
    }
    let run = 0
    while (cells[i + run] === cell) run++
    while (run > 0) {
      const take = lengths.find((length) => length <= run)
      if (take === undefined) {
        // Shorter than every length the letter takes ("S", "SS"): literal.
        pushText(cell.repeat(run))
        i += run
        break
      }
      out.push({ field: cell.repeat(take) as SecondPassField })
      i += take
      run -= take
    }
  }
  return out
}

/** A date pattern read once, ready to write any number of instants. */
export interface DatePattern {
  format(instant: number): string
}

/** Reads a pattern; throws a DatePatternError for the fields that are not written. */
export function compileDatePattern(pattern: string): DatePattern {
  const parts = secondPass(firstPass(pattern))
  return {
    format(instant: number): string {
      let time: LocalTime | undefined
      let text = ''
      for (const part of parts) {
        if (typeof part === 'string') text += part
        else text += writeField(part.field, (time ??= localTime(instant)))
      }
      return text
    },
  }
}

/** The local calendar and clock of one instant, as the fields need them. */
interface LocalTime {
  instant: number
  year: number
  month: number // 0 to 11
  day: number
  weekday: number // Sunday 0
  hour: number
  minute: number
  second: number
  millisecond: number
  /** The offset from UTC in minutes, rounded to a quarter hour; positive east of Greenwich. */
  offset: number
}

function localTime(instant: number): LocalTime {
  const date = new Date(instant)
  return {
    instant,
    year: date.getFullYear(),
    month: date.getMonth(),
    day: date.getDate(),
    weekday: date.getDay(),
    hour: date.getHours(),
    minute: date.getMinutes(),
    second: date.getSeconds(),
    millisecond: date.getMilliseconds(),
    offset: -Math.round(date.getTimezoneOffset() / 15) * 15 || 0,
  }
}

/** Days since 1970-01-01 of a proleptic Gregorian date, for any year. */
function dayNumber(year: number, month: number, day: number): number {
  const y = month < 2 ? year - 1 : year
  const era = Math.floor(y / 400)
  const yearOfEra = y - era * 400
  const m = month + 1
  const dayOfYear = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + day - 1
  const dayOfEra =
    yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear
  return era * 146097 + dayOfEra - 719468
}

/** Weekday of a day number, Sunday 0 (1970-01-01 was a Thursday). */
function weekdayOf(days: number): number {
  return (((days + 4) % 7) + 7) % 7
}

/**
 * The week of the year and the year it belongs to. Weeks start on Sunday and week 1 is the
 * one that holds 1 January; the last days of December go to week 1 of the next year when
 * their week holds its 1 January.
 */
export function weekOfYear(time: { year: number; month: number; day: number; weekday: number }): {
  week: number
  weekYear: number
} {
  const today = dayNumber(time.year, time.month, time.day)
  const weekStart = today - time.weekday
  if (time.month === 11 && time.day > 25) {
    const nextNewYear = dayNumber(time.year + 1, 0, 1)
    if (nextNewYear - weekStart < 7) return { week: 1, weekYear: time.year + 1 }
  }
  const newYear = dayNumber(time.year, 0, 1)
  const firstWeekStart = newYear - weekdayOf(newYear)
  return { week: 1 + (weekStart - firstWeekStart) / 7, weekYear: time.year }
}

function ordinal(n: number): string {
  const lastTwo = n % 100
  if (lastTwo >= 11 && lastTwo <= 13) return `${n}th`
  switch (n % 10) {
    case 1:
      return `${n}st`
    case 2:
      return `${n}nd`
    case 3:
      return `${n}rd`
    default:
      return `${n}th`
  }
}

function pad(n: number, width: number): string {
  return n < 0 ? '-' + String(-n).padStart(width, '0') : String(n).padStart(width, '0')
}

function offsetText(offset: number, separator: string): string {
  const minutes = Math.abs(offset)
  return (
    (offset >= 0 ? '+' : '-') + pad(Math.floor(minutes / 60), 2) + separator + pad(minutes % 60, 2)
  )
}

function writeField(field: Field, t: LocalTime): string {
  switch (field) {
    case 'Q':
      return String(Math.floor(t.month / 3) + 1)
    case 'wo':
      return ordinal(weekOfYear(t).week)
    case 'ww':
      return pad(weekOfYear(t).week, 2)
    case 'w':
      return String(weekOfYear(t).week)
    case 'gggg':
      return String(weekOfYear(t).weekYear)
    case 'Do':
      return ordinal(t.day)
    case 'X':
      return String(Math.floor(t.instant / 1000))
    case 'x':
      return String(t.instant)
    case 'kk':
      return pad(t.hour === 0 ? 24 : t.hour, 2)
    case 'k':
      return String(t.hour === 0 ? 24 : t.hour)
    case 'YYYY':
      return pad(t.year, 4)
    case 'YY':
      return pad(Math.abs(t.year) % 100, 2)
    case 'YYY':
    case 'Y':
    case 'ZZ':
      return offsetText(t.offset, '')
    case 'Z':
      return offsetText(t.offset, ':')
    case 'MMMM':
      return MONTH_NAMES[t.month]!
    case 'MMM':
      return MONTH_NAMES[t.month]!.slice(0, 3)
    case 'MM':
      return pad(t.month + 1, 2)
    case 'M':
      return String(t.month + 1)
    case 'DD':
      return pad(t.day, 2)
    case 'D':
      return String(t.day)
    case 'dddd':
      return WEEKDAY_NAMES[t.weekday]!
    case 'ddd':
      return WEEKDAY_NAMES[t.weekday]!.slice(0, 3)
    case 'dd':
      return WEEKDAY_NAMES[t.weekday]!.slice(0, 2)
    case 'd':
      return String(t.weekday)
    case 'HH':
      return pad(t.hour, 2)
    case 'H':
      return String(t.hour)
    case 'hh':
      return pad(t.hour % 12 || 12, 2)
    case 'h':
      return String(t.hour % 12 || 12)
    case 'A':
      return t.hour < 12 ? 'AM' : 'PM'
    case 'a':
      return t.hour < 12 ? 'am' : 'pm'
    case 'mm':
      return pad(t.minute, 2)
    case 'm':
      return String(t.minute)
    case 'ss':
      return pad(t.second, 2)
    case 's':
      return String(t.second)
    case 'SSS':
      return pad(t.millisecond, 3)
  }
}

/**
 * Writes an instant (milliseconds since the epoch) by a date pattern, in the machine's local
 * time. Throws a DatePatternError when the pattern holds "W", "WW", "GGGG", "z" or "zzz"
 * outside brackets.
 */
export function formatDatePattern(instant: number, pattern: string): string {
  return compileDatePattern(pattern).format(instant)
}
