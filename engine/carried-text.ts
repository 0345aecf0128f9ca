// A file name that is not valid UTF-8 reaches the page as text without loss: each byte that is
// not part of a valid UTF-8 sequence stands as one code point U+DC80 + (byte - 0x80), a lone
// low surrogate (an "escape"), and the host turns such text back into the same bytes. Escapes
// are carried through every rule untouched; these helpers find them, give a name's bytes, and
// show a name with each escape drawn as "�".
//
// A low surrogate right after a high one is half of a real character (U+10000 and up), never an
// escape: the tests below look at the code unit before.

const ESCAPE_FIRST = 0xdc80
const ESCAPE_LAST = 0xdcff

/** Escapes, each not preceded by a high surrogate (the pattern has no `u` flag on purpose). */
const ESCAPE_RUN = /(?:^|[^\uD800-\uDBFF])[\uDC80-\uDCFF]/

/** Whether a code unit at `i` of `text` is an escape standing for one raw byte. */
export function isEscapeAt(text: string, i: number): boolean {
  const unit = text.charCodeAt(i)
  if (unit < ESCAPE_FIRST || unit > ESCAPE_LAST) return false
  const before = i > 0 ? text.charCodeAt(i - 1) : 0
  return !(before >= 0xd800 && before <= 0xdbff)
}

/** Whether the text holds raw bytes, that is, came from a name that is not valid UTF-8. */
export function holdsRawBytes(text: string): boolean {
  return ESCAPE_RUN.test(text)
}

/**
 * The bytes the text stands for: an escape is its byte, everything else is UTF-8. A lone
 * surrogate that is not an escape (which the host never sends) takes its three-byte form.
 */
export function textBytes(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length * 3)
  let n = 0
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i)
    if (unit < 0x80) bytes[n++] = unit
    else if (unit < 0x800) {
      bytes[n++] = 0xc0 | (unit >> 6)
      bytes[n++] = 0x80 | (unit & 0x3f)
    } else if (isEscapeAt(text, i)) {
      bytes[n++] = unit - ESCAPE_FIRST + 0x80
    } else {
      const next = text.charCodeAt(i + 1)
      if (unit >= 0xd800 && unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
        const point = 0x10000 + ((unit - 0xd800) << 10) + (next - 0xdc00)
        bytes[n++] = 0xf0 | (point >> 18)
        bytes[n++] = 0x80 | ((point >> 12) & 0x3f)
        bytes[n++] = 0x80 | ((point >> 6) & 0x3f)
        bytes[n++] = 0x80 | (point & 0x3f)
        i++
      } else {
        bytes[n++] = 0xe0 | (unit >> 12)
        bytes[n++] = 0x80 | ((unit >> 6) & 0x3f)
        bytes[n++] = 0x80 | (unit & 0x3f)
      }
    }
  }
  return bytes.subarray(0, n)
}

/** How many bytes the name takes on disk: an escape counts one. */
export function textByteLength(text: string): number {
  return textBytes(text).length
}

/** The text as the table draws it: each escape as "�", everything else as it is. */
export function shownText(text: string): string {
  if (!holdsRawBytes(text)) return text
  let shown = ''
  let from = 0
  for (let i = 0; i < text.length; i++) {
    if (!isEscapeAt(text, i)) continue
    shown += text.slice(from, i) + '\uFFFD'
    from = i + 1
  }
  return shown + text.slice(from)
}

/** The name's bytes in hex, two digits each, separated by spaces: "B2 E2 CA D4". */
export function textBytesInHex(text: string): string {
  return Array.from(textBytes(text), (byte) =>
    byte.toString(16).toUpperCase().padStart(2, '0'),
  ).join(' ')
}

/**
 * The text the host gives for a name's bytes: valid UTF-8 decoded, every other byte an escape.
 * (The host does this; the page needs it only to stand in for the host.)
 */
export function carriedText(bytes: Uint8Array): string {
  const utf8 = new TextDecoder('utf-8', { fatal: true })
  let text = ''
  let i = 0
  while (i < bytes.length) {
    const lead = bytes[i]!
    const length =
      lead < 0x80
        ? 1
        : lead >= 0xc2 && lead <= 0xdf
          ? 2
          : lead >= 0xe0 && lead <= 0xef
            ? 3
            : lead >= 0xf0 && lead <= 0xf4
              ? 4
              : 0
    if (length > 0 && i + length <= bytes.length) {
      try {
        text += utf8.decode(bytes.subarray(i, i + length))
        i += length
        continue
      } catch {
        // Not a valid sequence: its first byte is carried as an escape.
      }
    }
    text += String.fromCharCode(ESCAPE_FIRST + lead - 0x80)
    i++
  }
  return text
}
