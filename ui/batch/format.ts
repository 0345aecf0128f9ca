// Sizes, times and names as the file table shows them.

import { holdsRawBytes, shownText, textBytesInHex } from '@engine/index'

const SIZE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB']

/** Bytes in 1024-based units with up to two decimals: 1536 gives "1.5 KB". */
export function formatFileSize(bytes: number): string {
  if (bytes === 0) return '0 B'
  // Sizes of 1024 TB and more stay in terabytes.
  const unitIndex = Math.min(Math.floor(Math.log(bytes) / Math.log(1024)), SIZE_UNITS.length - 1)
  const value = Math.round((bytes / Math.pow(1024, unitIndex)) * 100) / 100
  return `${value} ${SIZE_UNITS[unitIndex]}`
}

const twoDigits = (value: number) => String(value).padStart(2, '0')

/** A local time as "YYYY-MM-DD HH:mm:ss". */
export function formatTimestamp(ms: number): string {
  const date = new Date(ms)
  return (
    `${date.getFullYear()}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())} ` +
    `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}:${twoDigits(date.getSeconds())}`
  )
}

/**
 * The most characters of a name the table draws: more than any file system
 * allows in one name. A longer name (a script may return megabytes) is drawn
 * cut, with "…", and its length is told in the tooltip.
 */
export const DRAWN_NAME_LIMIT = 255

/** The name as a cell draws it: cut when long, and each raw byte of a name that is not UTF-8 as "�". */
export const drawnName = (name: string): string =>
  shownText(name.length > DRAWN_NAME_LIMIT ? name.slice(0, DRAWN_NAME_LIMIT) + '…' : name)

/** The most bytes a tooltip spells out in hex. */
const HEX_BYTES_LIMIT = 600

/** What the tooltip of a name that is not UTF-8 says: the name's bytes in hex; '' for a UTF-8 name. */
export function rawBytesNote(name: string): string {
  if (!holdsRawBytes(name)) return ''
  const hex = textBytesInHex(name.slice(0, HEX_BYTES_LIMIT))
  return `文件名不是 UTF-8 编码，字节：${hex}${name.length > HEX_BYTES_LIMIT ? ' …' : ''}`
}

/** What the tooltip of a cut name says, or '' for a name drawn whole. */
export const cutNameNote = (name: string): string =>
  name.length > DRAWN_NAME_LIMIT
    ? `名称共 ${name.length} 个字符，仅显示前 ${DRAWN_NAME_LIMIT} 个`
    : ''
