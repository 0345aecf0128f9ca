// 全角/半角 by an explicit table: the full-width forms U+FF01–U+FF5E of the ASCII characters
// U+0021–U+007E, and the ideographic space U+3000 of the space. NFKC is not used: it would also
// turn ① into 1 and ™ into TM.

import type { NameSystem } from '../metadata'
import type { WidthConversion } from '../rule-set'

const FULL_OFFSET = 0xfee0
const IDEOGRAPHIC_SPACE = '\u3000'

// The half-width forms that the file system would take as a separator or refuse: their
// full-width forms stay. Windows refuses more than POSIX does.
const KEPT_FULL: Record<NameSystem, string> = {
  posix: '／',
  windows: '／＼：＊？＂＜＞｜',
}

export function convertWidth(
  text: string,
  conversion: WidthConversion,
  system: NameSystem,
): string {
  let result = ''
  if (conversion === 'toHalf') {
    const kept = KEPT_FULL[system]
    for (const c of text) {
      const code = c.charCodeAt(0)
      if (c === IDEOGRAPHIC_SPACE) result += ' '
      else if (code >= 0xff01 && code <= 0xff5e && !kept.includes(c))
        result += String.fromCharCode(code - FULL_OFFSET)
      else result += c
    }
  } else {
    for (const c of text) {
      const code = c.charCodeAt(0)
      if (c === ' ') result += IDEOGRAPHIC_SPACE
      else if (code >= 0x21 && code <= 0x7e) result += String.fromCharCode(code + FULL_OFFSET)
      else result += c
    }
  }
  return result
}
