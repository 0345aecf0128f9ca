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

const MS_PER_DAY = 86_400_000
// Local mean times had offsets with seconds, which getTimezoneOffset does not show; the last of
// them (Monrovia's) ended in January 1972. Since then every zone's offset is whole minutes.
const WHOLE_MINUTE_OFFSETS_SINCE = Date.UTC(1973, 0, 1)

const MS_PER_HOUR = 3_600_000
const STEADY_HOURS_KEPT = 10_000

/**
 * The zone's offset (as getTimezoneOffset gives it) at any instant. Asking the platform costs
 * more than all the arithmetic of a date, so the answer is kept per hour of UTC in which the
 * offset does not change; an hour with a change of offset in it asks for every instant.
 */
class ZoneOffsets {
  readonly local = true
  private readonly steadyHours = new Map<number, number>()

  at(instant: number): number {
    const hour = Math.floor(instant / MS_PER_HOUR)
    const known = this.steadyHours.get(hour)
    if (known !== undefined) return known
    const start = new Date(hour * MS_PER_HOUR).getTimezoneOffset()
    const end = new Date(hour * MS_PER_HOUR + MS_PER_HOUR - 1).getTimezoneOffset()
    if (start !== end || Number.isNaN(start)) return new Date(instant).getTimezoneOffset()
    if (this.steadyHours.size >= STEADY_HOURS_KEPT) this.steadyHours.clear()
    this.steadyHours.set(hour, start)
    return start
  }
}

/**
 * Where the fields of a pattern are read: `local`, the machine's local time; `utc`, the instant's
 * own digits, for wall-clock times whose zone is not known (offsets write +00:00); `elapsed`, a
 * time span from zero, whose hours count on past 24.
 */
export type DateReading = 'local' | 'utc' | 'elapsed'

interface Zone {
  readonly local: boolean
  at(instant: number): number
}

const NO_OFFSET: Zone = { local: false, at: () => 0 }

/**
 * Fills `time` with the local calendar and clock at an instant. The zone's offset comes from the
 * platform; the fields are then worked out from local milliseconds, which gives what Date's local
 * getters give at a fraction of their cost. Older instants take the getters themselves.
 */
function fillLocalTime(time: LocalTime, instant: number, zone: Zone): void {
  const zoneOffset = zone.at(instant)
  time.instant = instant
  time.offset = -Math.round(zoneOffset / 15) * 15 || 0
  if (zone.local && !(instant >= WHOLE_MINUTE_OFFSETS_SINCE)) {
    const date = new Date(instant)
    time.year = date.getFullYear()
    time.month = date.getMonth()
    time.day = date.getDate()
    time.weekday = date.getDay()
    time.hour = date.getHours()
    time.minute = date.getMinutes()
    time.second = date.getSeconds()
    time.millisecond = date.getMilliseconds()
    return
  }
  const localMs = instant - zoneOffset * 60_000
  const days = Math.floor(localMs / MS_PER_DAY)
  const msOfDay = localMs - days * MS_PER_DAY
  fillCivilDate(time, days)
  time.weekday = weekdayOf(days)
  time.hour = Math.floor(msOfDay / 3_600_000)
  time.minute = Math.floor(msOfDay / 60_000) % 60
  time.second = Math.floor(msOfDay / 1000) % 60
  time.millisecond = msOfDay % 1000
}

/** Sets the proleptic Gregorian date of a day number (days since 1970-01-01); month from 0. */
function fillCivilDate(time: LocalTime, days: number): void {
  const z = days + 719_468
  const era = Math.floor(z / 146_097)
  const dayOfEra = z - era * 146_097
  const yearOfEra = Math.floor(
    (dayOfEra -
      Math.floor(dayOfEra / 1460) +
      Math.floor(dayOfEra / 36_524) -
      Math.floor(dayOfEra / 146_096)) /
      365,
  )
  const dayOfYear =
    dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100))
  const m = Math.floor((5 * dayOfYear + 2) / 153)
  const month = m < 10 ? m + 2 : m - 10
  time.day = dayOfYear - Math.floor((153 * m + 2) / 5) + 1
  time.month = month
  time.year = yearOfEra + era * 400 + (month < 2 ? 1 : 0)
}

/** Days since 1970-01-01 of a proleptic Gregorian date, for any year. */
export function dayNumber(year: number, month: number, day: number): number {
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

const TWO_DIGITS = Array.from({ length: 100 }, (_, n) => String(n).padStart(2, '0'))

function pad2(n: number): string {
  return TWO_DIGITS[n] ?? pad(n, 2)
}

function pad(n: number, width: number): string {
  return n < 0 ? '-' + String(-n).padStart(width, '0') : String(n).padStart(width, '0')
}

function offsetText(offset: number, separator: string): string {
  const minutes = Math.abs(offset)
  return (offset >= 0 ? '+' : '-') + pad2(Math.floor(minutes / 60)) + separator + pad2(minutes % 60)
}

type Writer = (t: LocalTime) => string

const WRITERS: Readonly<Record<Field, Writer>> = {
  Q: (t) => String(Math.floor(t.month / 3) + 1),
  wo: (t) => ordinal(weekOfYear(t).week),
  ww: (t) => pad2(weekOfYear(t).week),
  w: (t) => String(weekOfYear(t).week),
  gggg: (t) => String(weekOfYear(t).weekYear),
  Do: (t) => ordinal(t.day),
  X: (t) => String(Math.floor(t.instant / 1000)),
  x: (t) => String(t.instant),
  kk: (t) => pad2(t.hour === 0 ? 24 : t.hour),
  k: (t) => String(t.hour === 0 ? 24 : t.hour),
  YYYY: (t) => pad(t.year, 4),
  YYY: (t) => offsetText(t.offset, ''),
  YY: (t) => pad2(Math.abs(t.year) % 100),
  Y: (t) => offsetText(t.offset, ''),
  MMMM: (t) => MONTH_NAMES[t.month]!,
  MMM: (t) => MONTH_NAMES[t.month]!.slice(0, 3),
  MM: (t) => pad2(t.month + 1),
  M: (t) => String(t.month + 1),
  DD: (t) => pad2(t.day),
  D: (t) => String(t.day),
  dddd: (t) => WEEKDAY_NAMES[t.weekday]!,
  ddd: (t) => WEEKDAY_NAMES[t.weekday]!.slice(0, 3),
  dd: (t) => WEEKDAY_NAMES[t.weekday]!.slice(0, 2),
  d: (t) => String(t.weekday),
  HH: (t) => pad2(t.hour),
  H: (t) => String(t.hour),
  hh: (t) => pad2(t.hour % 12 || 12),
  h: (t) => String(t.hour % 12 || 12),
  A: (t) => (t.hour < 12 ? 'AM' : 'PM'),
  a: (t) => (t.hour < 12 ? 'am' : 'pm'),
  mm: (t) => pad2(t.minute),
  m: (t) => String(t.minute),
  ss: (t) => pad2(t.second),
  s: (t) => String(t.second),
  SSS: (t) => pad(t.millisecond, 3),
  ZZ: (t) => offsetText(t.offset, ''),
  Z: (t) => offsetText(t.offset, ':'),
}

/** A date pattern read once, ready to write any number of instants. */
export interface DatePattern {
  format(instant: number): string
}

/**
 * Reads a pattern; throws a DatePatternError for the fields that are not written. The instants
 * it is given are read as `reading` says (the machine's local time unless told otherwise).
 */
export function compileDatePattern(pattern: string, reading: DateReading = 'local'): DatePattern {
  // A local time is written in the zone the machine is in now, which may change while the
  // program runs.
  const key = (reading === 'local' ? localZoneName() : reading) + '\n' + pattern
  const known = recentPatterns.get(key)
  if (known !== undefined) {
    recentPatterns.delete(key)
    recentPatterns.set(key, known)
    return known
  }
  const compiled = compileFreshDatePattern(pattern, reading)
  if (recentPatterns.size >= RECENT_PATTERNS_KEPT) {
    recentPatterns.delete(recentPatterns.keys().next().value as string)
  }
  recentPatterns.set(key, compiled)
  return compiled
}

// Every keystroke in the naming template reads it again, and its date patterns with it: the
// patterns compiled lately are kept, with the texts they have written, by reading and pattern.
const recentPatterns = new Map<string, DatePattern>()
const RECENT_PATTERNS_KEPT = 4

function localZoneName(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone ?? ''
}

/** A pattern compiled anew, with no texts written yet and none shared with another. */
export function compileFreshDatePattern(
  pattern: string,
  reading: DateReading = 'local',
): DatePattern {
  const read = secondPass(firstPass(pattern))
  const parts = read.map((part) => (typeof part === 'string' ? part : WRITERS[part.field]))
  // Formatting is synchronous and never nested, so one record serves every call.
  const time: LocalTime = {
    instant: 0,
    year: 0,
    month: 0,
    day: 0,
    weekday: 0,
    hour: 0,
    minute: 0,
    second: 0,
    millisecond: 0,
    offset: 0,
  }
  const fields = parts.filter((part) => typeof part !== 'string').length
  const zone: Zone = reading === 'local' ? new ZoneOffsets() : NO_OFFSET
  const write = (instant: number): string => {
    if (fields > 0) {
      fillLocalTime(time, instant, zone)
      if (reading === 'elapsed') time.hour = Math.floor(instant / MS_PER_HOUR)
    }
    let text = ''
    for (const part of parts) text += typeof part === 'string' ? part : part(time)
    return text
  }
  // A list's files often share a day (or an hour): the text is kept per local
  // unit of the pattern's finest field and per offset, which together name the
  // span of instants that write it.
  const unit = Math.min(...read.map(fieldUnit))
  if (fields === 0 || unit <= 1) return { format: write }
  const written = new Map<number, string>()
  return {
    format(instant: number): string {
      if (zone.local && !(instant >= WHOLE_MINUTE_OFFSETS_SINCE)) return write(instant)
      const offset = zone.at(instant)
      const key = Math.floor((instant - offset * 60_000) / unit) * 4096 + offset + 2048
      let text = written.get(key)
      if (text === undefined) {
        if (written.size >= WRITTEN_TEXTS_KEPT) written.clear()
        text = write(instant)
        written.set(key, text)
      }
      return text
    },
  }
}

const MS_PER_MINUTE = 60_000
const WRITTEN_TEXTS_KEPT = 10_000

/** How long the text of a field stays the same, in local milliseconds; literal text never changes. */
function fieldUnit(part: string | { field: Field }): number {
  if (typeof part === 'string') return Infinity
  switch (part.field) {
    case 'SSS':
    case 'x':
      return 1
    case 'ss':
    case 's':
    case 'X':
      return 1000
    case 'mm':
    case 'm':
      return MS_PER_MINUTE
    case 'HH':
    case 'H':
    case 'hh':
    case 'h':
    case 'kk':
    case 'k':
    case 'A':
    case 'a':
      return MS_PER_HOUR
    default:
      return MS_PER_DAY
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
