// Sizes and times as the file table shows them.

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
