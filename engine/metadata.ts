// What a photo, song or video says about itself, as the host reads it, and how the naming
// template writes it into a name.

import { dayNumber } from './date-pattern'

/** One file's metadata; a field the file lacks is absent. */
export interface MediaMetadata {
  /** When a photo was taken or a video recorded: "YYYY-MM-DDTHH:mm:ss", the file's own digits. */
  taken?: string
  make?: string
  model?: string
  width?: number
  height?: number
  artist?: string
  album?: string
  title?: string
  genre?: string
  year?: number | string
  track?: number
  /** Play time in milliseconds. */
  duration?: number
}

export type MetadataField = keyof MediaMetadata

/** The fields' names as the page shows them. */
export const METADATA_FIELD_LABELS: Readonly<Record<MetadataField, string>> = {
  taken: '拍摄时间',
  make: '相机品牌',
  model: '相机型号',
  width: '宽度',
  height: '高度',
  artist: '艺术家',
  album: '专辑',
  title: '标题',
  genre: '流派',
  year: '年份',
  track: '音轨号',
  duration: '时长',
}

/** The page's text for a file that lacks fields its template needs: "缺少元数据：拍摄时间、艺术家". */
export function missingMetadataText(fields: readonly MetadataField[]): string {
  return '缺少元数据：' + fields.map((field) => METADATA_FIELD_LABELS[field]).join('、')
}

/** Whose file names the metadata text must fit: Windows forbids more characters than POSIX. */
export type NameSystem = 'windows' | 'posix'

/** Why a character of a metadata text is kept out of names. */
export type RemovedCharacter =
  /** "/" anywhere, and on Windows the characters its names may not hold. */
  | 'forbidden'
  /** C0 and C1 controls, DEL, and the line and paragraph separators: a line break or an escape. */
  | 'control'
  /** The marks, embeddings, overrides and isolates that change the direction text is shown in. */
  | 'direction'

// A file's tag is data: before it becomes part of a name it loses whatever a
// reader of the name cannot see or that changes how the name is shown (a
// right-to-left override makes "gpj.exe" read as "exe.jpg"), on every system.
const FORBIDDEN_ON_WINDOWS = new Set('<>:"\\|?*')

export function removedCharacter(char: string, system: NameSystem): RemovedCharacter | null {
  const code = char.charCodeAt(0)
  if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || code === 0x2028 || code === 0x2029) {
    return 'control'
  }
  if (
    code === 0x061c ||
    code === 0x200e ||
    code === 0x200f ||
    (code >= 0x202a && code <= 0x202e) ||
    (code >= 0x2066 && code <= 0x2069)
  ) {
    return 'direction'
  }
  if (char === '/' || (system === 'windows' && FORBIDDEN_ON_WINDOWS.has(char))) return 'forbidden'
  return null
}

// Any character that removedCharacter finds, for the common case of a text with none.
/* eslint-disable no-control-regex */
const ANY_REMOVED: Readonly<Record<NameSystem, RegExp>> = {
  posix: /[\0-\x1f\x7f-\x9f/\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069]/,
  windows: /[\0-\x1f\x7f-\x9f/\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069<>:"\\|?*]/,
}
/* eslint-enable no-control-regex */

/** A text value of the metadata without the characters that no name of `system` may hold. */
export function cleanMetadataText(text: string, system: NameSystem): string {
  // The text itself, not a copy, when there is nothing to remove: names are written for every
  // file on every keystroke.
  if (!ANY_REMOVED[system].test(text)) return text
  let cleaned = ''
  for (const char of text) if (removedCharacter(char, system) === null) cleaned += char
  return cleaned
}

/** A text value whose forbidden characters were removed before it went into the name. */
export interface CleanedValue {
  field: MetadataField
  original: string
  cleaned: string
}

/** The number written by the digits at `from` up to `to`; -1 when any of them is no digit. */
function digitsAt(text: string, from: number, to: number): number {
  let value = 0
  for (let i = from; i < to; i++) {
    const digit = text.charCodeAt(i) - 48
    if (!(digit >= 0 && digit <= 9)) return -1
    value = value * 10 + digit
  }
  return value
}

const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]

function daysIn(year: number, month: number): number {
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0)
  return month === 2 && leap ? 29 : (DAYS_IN_MONTH[month - 1] as number)
}

/**
 * The taken time's digits as an instant whose UTC fields are those digits, so that it is written
 * as it stands whatever the machine's zone; null when it is not such a time ("YYYY-MM-DDTHH:mm:ss"
 * at its start, a day that exists, a year from 100 on). Read without a regular expression or a
 * Date: it runs for every photo on every keystroke in the template.
 */
export function takenInstant(taken: string | undefined): number | null {
  if (typeof taken !== 'string' || taken.length < 19) return null
  const at = (i: number) => taken.charCodeAt(i)
  if (at(4) !== DASH || at(7) !== DASH || at(10) !== T || at(13) !== COLON || at(16) !== COLON) {
    return null
  }
  const year = digitsAt(taken, 0, 4)
  const month = digitsAt(taken, 5, 7)
  const day = digitsAt(taken, 8, 10)
  const hour = digitsAt(taken, 11, 13)
  const minute = digitsAt(taken, 14, 16)
  const second = digitsAt(taken, 17, 19)
  // A year below 100 counts as no time: no camera wrote one, and Date would read it as 19xx.
  if (year < 100 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return null
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return null
  const seconds = ((dayNumber(year, month - 1, day) * 24 + hour) * 60 + minute) * 60 + second
  return seconds * 1000
}

const DASH = 0x2d
const COLON = 0x3a
const T = 0x54
