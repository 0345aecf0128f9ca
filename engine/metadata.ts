// What a photo, song or video says about itself, as the host reads it, and how the naming
// template writes it into a name.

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

// Beside NUL and "/", which no system allows: Windows forbids these and the control characters.
const FORBIDDEN_ON_WINDOWS = new Set('<>:"\\|?*')

function isForbidden(char: string, system: NameSystem): boolean {
  const code = char.charCodeAt(0)
  if (code === 0 || char === '/') return true
  return system === 'windows' && (code < 0x20 || FORBIDDEN_ON_WINDOWS.has(char))
}

/** A text value of the metadata with the characters that no file name may hold removed. */
export function cleanMetadataText(text: string, system: NameSystem): string {
  let cleaned = ''
  for (const char of text) if (!isForbidden(char, system)) cleaned += char
  return cleaned
}

/** A text value whose forbidden characters were removed before it went into the name. */
export interface CleanedValue {
  field: MetadataField
  original: string
  cleaned: string
}

const TAKEN = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})/

/**
 * The taken time's digits as an instant whose UTC fields are those digits, so that it is written
 * as it stands whatever the machine's zone; null when it is not such a time.
 */
export function takenInstant(taken: string | undefined): number | null {
  const match = taken === undefined ? null : TAKEN.exec(taken)
  if (match === null) return null
  const [year, month, day, hour, minute, second] = match.slice(1).map(Number) as [
    number,
    number,
    number,
    number,
    number,
    number,
  ]
  const instant = Date.UTC(year, month - 1, day, hour, minute, second)
  const date = new Date(instant)
  const sound =
    date.getUTCFullYear() === year &&
    date.getUTCMonth() === month - 1 &&
    date.getUTCDate() === day &&
    date.getUTCHours() === hour &&
    date.getUTCMinutes() === minute &&
    date.getUTCSeconds() === second
  return sound ? instant : null
}
