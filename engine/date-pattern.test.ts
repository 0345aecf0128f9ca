import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { DatePatternError, formatDatePattern } from './index'
import { compileDatePattern, compileFreshDatePattern } from './date-pattern'

// Local time is China Standard Time (UTC+8, no daylight saving) unless a block says otherwise.
process.env.TZ = 'Asia/Shanghai'

function useTimeZone(zone: string): void {
  beforeAll(() => {
    process.env.TZ = zone
  })
  afterAll(() => {
    process.env.TZ = 'Asia/Shanghai'
  })
}

/** An instant given in local time; month from 1. */
function local(year: number, month: number, day: number, hour = 0, minute = 0, second = 0, ms = 0) {
  return new Date(year, month - 1, day, hour, minute, second, ms).getTime()
}

const saturday = local(2024, 1, 20, 15, 30, 22, 45)

it('runs in the time zone the tests set', () => {
  expect(new Date(0).getTimezoneOffset()).toBe(-480)
  expect(saturday).toBe(Date.UTC(2024, 0, 20, 7, 30, 22, 45))
})

describe('formatDatePattern', () => {
  it.each([
    ['YYYY-MM-DD', '2024-01-20'],
    ['HH-mm-ss', '15-30-22'],
    ['HHmmss', '153022'],
    ['YYYYMM', '202401'],
    ['YY M D H m s', '24 1 20 15 30 22'],
    ['SSS', '045'],
    ['SSSS', '045S'],
    ['SS S', 'SS S'],
    ['MMMM MMM', 'January Jan'],
    ['dddd ddd dd d', 'Saturday Sat Sa 6'],
    ['hh h A a', '03 3 PM pm'],
    ['AA', 'PMPM'],
    ['Q', '1'],
    ['kk k', '15 15'],
    ['X', '1705735822'],
    ['x', '1705735822045'],
    ['ZZ Z', '+0800 +08:00'],
    ['Y YYY', '+0800 +0800'],
    // Five Y are the year and then the offset.
    ['YYYYY', '2024+0800'],
    ['DDD', '2020'],
    // "Do" belongs to the first pass, "D" to the second.
    ['DDo', '2020th'],
    ['Do', '20th'],
    ['YYYY-MM-DDTHH:mm:ss', '2024-01-20T15:30:22'],
    ['e g G ggg', 'e g G ggg'],
    ['[Y]YYYY', 'Y2024'],
    ['YYYY-[W]ww', '2024-W03'],
    ['w wo ww gggg', '3 3rd 03 2024'],
    ['[z GGGG W]', 'z GGGG W'],
    ['[Do]', 'Do'],
    ['[] [', '[] ['],
    ['[[YYYY]', '[YYYY'],
  ])('writes %s as %s', (pattern, expected) => {
    expect(formatDatePattern(saturday, pattern)).toBe(expected)
  })

  it.each([
    [1, '1st'],
    [2, '2nd'],
    [3, '3rd'],
    [4, '4th'],
    [11, '11th'],
    [12, '12th'],
    [13, '13th'],
    [21, '21st'],
    [22, '22nd'],
    [23, '23rd'],
    [31, '31st'],
  ])('writes day %d with Do as %s', (day, expected) => {
    expect(formatDatePattern(local(2024, 1, day), 'Do')).toBe(expected)
  })

  it.each([
    { date: [2024, 12, 31], expected: '1 2025' },
    { date: [2024, 12, 28], expected: '52 2024' },
    { date: [2024, 12, 29], expected: '1 2025' },
    { date: [2024, 1, 1], expected: '1 2024' },
    { date: [2024, 1, 6], expected: '1 2024' },
    { date: [2024, 1, 7], expected: '2 2024' },
    { date: [2022, 1, 1], expected: '1 2022' },
    { date: [2022, 12, 25], expected: '53 2022' },
    { date: [2022, 12, 31], expected: '53 2022' },
    { date: [2023, 1, 1], expected: '1 2023' },
    { date: [2020, 12, 27], expected: '1 2021' },
  ])('puts $date in week and week year $expected', ({ date, expected }) => {
    const [year, month, day] = date as [number, number, number]
    expect(formatDatePattern(local(year, month, day, 12), 'w gggg')).toBe(expected)
  })

  it('writes midnight as hour 24 with k and 12 with h', () => {
    expect(formatDatePattern(local(2024, 1, 20), 'kk k HH hh A')).toBe('24 24 00 12 AM')
    expect(formatDatePattern(local(2024, 1, 20, 12), 'hh A a')).toBe('12 PM pm')
  })

  it.each(['W', 'WW', 'GGGG', 'z', 'zzz', 'YYYY-Www', 'HH z'])(
    'refuses %s with an error of its own',
    (pattern) => {
      expect(() => formatDatePattern(saturday, pattern)).toThrow(DatePatternError)
    },
  )
})

describe.each([
  'Asia/Shanghai',
  'America/New_York',
  'Europe/London',
  'Australia/Lord_Howe',
  'Asia/Kathmandu',
  'Africa/Monrovia',
])('local fields in %s', (zone) => {
  useTimeZone(zone)
  it("agree with the platform's local time from year 1 to 9999", () => {
    const pad = (n: number, width = 2) => String(n).padStart(width, '0')
    const mismatches: string[] = []
    // Instants spread over the whole range, plus every hour around two daylight-saving changes.
    const instants = Array.from(
      { length: 4000 },
      (_, i) => -62_135_596_800_000 + i * 79_183_157_123,
    )
    for (let hour = -48; hour <= 48; hour++) {
      instants.push(Date.UTC(2024, 2, 31, 1) + hour * 3_600_000 + 17_000)
      instants.push(Date.UTC(2024, 9, 6, 1) + hour * 3_600_000 + 59_999)
    }
    for (const instant of instants) {
      const d = new Date(instant)
      const expected =
        `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ` +
        `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}.${pad(d.getMilliseconds(), 3)} ${d.getDay()}`
      const written = formatDatePattern(instant, 'YYYY-MM-DD HH:mm:ss.SSS d')
      if (written !== expected) mismatches.push(`${instant}: ${written} ≠ ${expected}`)
    }
    expect(mismatches).toEqual([])
  })
})

describe('offsets from UTC', () => {
  describe('west of Greenwich', () => {
    useTimeZone('America/New_York')
    it('writes a minus sign', () => {
      const instant = Date.UTC(2024, 0, 20, 7, 30)
      expect(formatDatePattern(instant, 'YYYY-MM-DD HH:mm ZZ Z')).toBe(
        '2024-01-20 02:30 -0500 -05:00',
      )
    })
  })

  describe('at Greenwich', () => {
    useTimeZone('UTC')
    it('writes a plus sign for no offset', () => {
      expect(formatDatePattern(0, 'ZZ Z X')).toBe('+0000 +00:00 0')
    })
  })

  describe('on a half hour', () => {
    useTimeZone('America/St_Johns')
    it('keeps the minutes', () => {
      expect(formatDatePattern(Date.UTC(2024, 0, 20), 'ZZ Z')).toBe('-0330 -03:30')
    })
  })

  describe('in local mean time', () => {
    useTimeZone('Asia/Shanghai')
    it('rounds the offset to a quarter hour', () => {
      // Before 1901 Shanghai kept local mean time, UTC+8:05:43.
      const instant = Date.UTC(1899, 5, 1)
      expect(new Date(instant).getTimezoneOffset()).toBeLessThan(-480)
      expect(formatDatePattern(instant, 'ZZ Z')).toBe('+0800 +08:00')
    })
  })
})

describe('a pattern compiled again', () => {
  // Typing in the template compiles its date patterns again on every key; what was written
  // before is kept, so long as the machine's zone is the one it was written in.
  it.each([
    ['Asia/Shanghai', '2024-01-20 15:30'],
    ['America/New_York', '2024-01-20 02:30'],
    ['Europe/London', '2024-01-20 07:30'],
    ['Asia/Shanghai', '2024-01-20 15:30'],
  ])('writes the local time of %s after the zone changed', (zone, expected) => {
    process.env.TZ = zone
    try {
      expect(compileDatePattern('YYYY-MM-DD HH:mm').format(saturday)).toBe(expected)
    } finally {
      process.env.TZ = 'Asia/Shanghai'
    }
  })

  it('writes the digits as they stand in every zone when read as UTC', () => {
    const wallClock = Date.UTC(2024, 0, 20, 15, 30)
    for (const zone of ['Asia/Shanghai', 'America/New_York', 'Asia/Shanghai']) {
      process.env.TZ = zone
      expect(compileDatePattern('YYYYMMDD_HHmm', 'utc').format(wallClock)).toBe('20240120_1530')
    }
    process.env.TZ = 'Asia/Shanghai'
  })
})

describe('many instants with one compiled pattern', () => {
  // One pattern writes a whole list; across changes of offset every instant must still read as
  // the platform's own local time does.
  const pad = (n: number, width = 2) => String(n).padStart(width, '0')
  const byGetters = (instant: number) => {
    const d = new Date(instant)
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}.${pad(d.getMilliseconds(), 3)}`
  }
  describe.each([
    ['America/New_York', Date.UTC(2024, 2, 10, 5)], // clocks forward at 02:00
    ['Europe/London', Date.UTC(2024, 9, 27, 0)], // clocks back at 02:00
    ['Australia/Lord_Howe', Date.UTC(2024, 3, 6, 14)], // half an hour back
    ['Asia/Kathmandu', Date.UTC(1986, 0, 1, 0)], // from +05:30 to +05:45
  ])('in %s', (zone, around) => {
    useTimeZone(zone)
    it.each(['YYYY-MM-DD dddd w Z', 'HH A Do', 'mm:ss'])(
      'writes %s around a change of offset with one pattern as with a fresh one each time',
      (text) => {
        const pattern = compileDatePattern(text)
        for (let minute = -240; minute <= 240; minute += 7) {
          const instant = around + minute * 60_000 + 123
          expect(pattern.format(instant)).toBe(compileFreshDatePattern(text).format(instant))
        }
      },
    )

    it('writes every minute around a change of offset as the platform does', () => {
      const pattern = compileDatePattern('YYYY-MM-DD HH:mm:ss.SSS')
      for (let minute = -240; minute <= 240; minute += 7) {
        const instant = around + minute * 60_000 + 123
        expect(pattern.format(instant)).toBe(byGetters(instant))
      }
    })
  })
})
