// 修复乱码: names written in a legacy encoding, or garbled by one wrong conversion, made proper
// UTF-8 text again. iconv-lite decodes and encodes, jschardet guesses an encoding; both are
// loaded when the operation is first switched on.
//
// Two kinds of name are repaired:
//
// 1. A name that is not UTF-8 (it holds escapes, see carried-text.ts). The stretch from its
//    first escape to its last (widened over the characters of U+0080-U+07FF beside it: legacy
//    bytes that happen to be a two-byte UTF-8 sequence) is turned back into bytes and decoded
//    with the source encoding; the text before and after it (a prefix another rule added, an
//    ASCII extension) stays as it is. A double-byte character's second byte can be ASCII, so when the stretch alone does not
//    decode, it is tried again with the ASCII character after it. With 自动检测, jschardet ranks
//    the five encodings offered for those bytes; the best one that decodes them without a fault
//    is taken, unless none does ("无法识别原来的编码") or the next one that does, into other
//    text, scores at least 0.8 of its confidence ("无法确定原来的编码…"): then the name is left
//    as it was, with the reason.
//
// 2. A name that is valid UTF-8 but was garbled once: its UTF-8 bytes read in a legacy encoding
//    and written again as UTF-8 ("æµ‹è¯•" for "测试" through Windows-1252, "娴嬭瘯" through GBK).
//    The text is encoded in that encoding and the bytes read as UTF-8; the result is taken only
//    when the bytes are valid UTF-8 and the result reads better. 自动检测 tries Windows-1252
//    and GB18030, the two that garble most names, and takes the one that reads best; a chosen
//    encoding tries itself only.
//
// "Reads better" means fewer odd characters, counted one each:
// - a character outside ASCII that is punctuation or a symbol ("‹", "•", "©", "¯"), the usual
//   debris of UTF-8 read as Windows-1252; letters such as "é", "ï" or "Å" are not odd, so real
//   words (café, naïve, Ångström) never lose to their garbling;
// - a Chinese character outside the common sets: neither in GB2312's first level (encoded in
//   GB18030 with a first byte B0-D7), nor among Big5's common characters (first byte A4-C6), nor
//   in JIS X 0208's first level (Shift_JIS first byte 88-98). GBK's reading of UTF-8 bytes gives
//   mostly rare characters ("娴嬭瘯"), the real name mostly common ones ("测试");
// - and three for a control character, a private-use one or U+FFFD.
// A name that is plain ASCII, or proper text of common characters, has nothing odd in it and is
// never changed.

import { holdsRawBytes, isEscapeAt, textBytes } from '../carried-text'
import type { SourceEncoding } from '../rule-set'

type Iconv = typeof import('iconv-lite/web').default
type Detector = typeof import('jschardet')

let iconv: Iconv | null = null
let detector: Detector | null = null
let loading: Promise<void> | null = null

export function nameRepairLoaded(): boolean {
  return iconv !== null && detector !== null
}

/** Told how many of the two libraries have arrived. */
export type RepairLoadProgress = (done: number, total: number) => void
const listeners = new Set<RepairLoadProgress>()
let arrived = 0

/** Loads the converter and the detector, once for the life of the page. */
export function loadNameRepair(onProgress?: RepairLoadProgress): Promise<void> {
  if (nameRepairLoaded()) return Promise.resolve()
  if (onProgress) {
    listeners.add(onProgress)
    onProgress(arrived, 2)
  }
  const told = () => {
    arrived++
    listeners.forEach((listener) => listener(arrived, 2))
  }
  loading ??= Promise.all([
    import('iconv-lite/web').then((module) => {
      told()
      return module
    }),
    import('jschardet').then((module) => {
      told()
      return module
    }),
  ])
    .then(([converter, detect]) => {
      iconv = converter.default
      detector = detect
    })
    .catch((error: unknown) => {
      loading = null
      arrived = 0
      throw error
    })
    .finally(() => listeners.clear())
  return loading
}

type LegacyEncoding = Exclude<SourceEncoding, 'auto'>

/** The encodings offered, by their option value: the name iconv-lite and jschardet know. */
const CODEC: Readonly<Record<LegacyEncoding, string>> = {
  gb18030: 'gb18030',
  big5: 'big5',
  shiftJis: 'shift_jis',
  eucKr: 'euc-kr',
  windows1252: 'windows-1252',
}

/** The names the page shows for the source encodings. */
export const SOURCE_ENCODING_LABELS: Readonly<Record<SourceEncoding, string>> = {
  auto: '自动检测',
  gb18030: 'GB18030',
  big5: 'Big5',
  shiftJis: 'Shift_JIS',
  eucKr: 'EUC-KR',
  windows1252: 'Windows-1252',
}

const LEGACY: readonly LegacyEncoding[] = ['gb18030', 'big5', 'shiftJis', 'eucKr', 'windows1252']
/** The garblings 自动检测 undoes in valid UTF-8 names. */
const DOUBLE_CONVERSIONS: readonly LegacyEncoding[] = ['windows1252', 'gb18030']
/** The next candidate's share of the best one's confidence from which the detector is not sure. */
const UNSURE_SHARE = 0.8

/** The repaired text, or the text as it was with the reason it could not be repaired. */
export type RepairOutcome = { readonly text: string; readonly reason?: string }

/**
 * The text repaired as the file header explains; a text with nothing to repair comes back as it
 * is. Only once loadNameRepair has ended.
 */
export function repairText(text: string, encoding: SourceEncoding): RepairOutcome {
  if (!iconv || !detector) throw new Error('修复乱码的编码库尚未加载')
  if (holdsRawBytes(text)) return decodeRawBytes(text, encoding, iconv, detector)
  // eslint-disable-next-line no-control-regex
  if (/^[\u0000-\u007f]*$/.test(text)) return { text }
  return { text: undoDoubleConversion(text, encoding, iconv) ?? text }
}

function decodeRawBytes(
  text: string,
  encoding: SourceEncoding,
  codecs: Iconv,
  detect: Detector,
): RepairOutcome {
  let first = -1
  let last = -1
  for (let i = 0; i < text.length; i++) {
    if (!isEscapeAt(text, i)) continue
    if (first < 0) first = i
    last = i
  }
  // Legacy bytes that happen to form a two-byte UTF-8 sequence reach the page as a character
  // of U+0080-U+07FF, which no prefix a user types in Chinese holds: the stretch takes them in.
  const twoByteCharacter = (at: number) => {
    const unit = text.charCodeAt(at)
    return unit >= 0x80 && unit < 0x800
  }
  while (first > 0 && twoByteCharacter(first - 1)) first--
  while (last + 1 < text.length && twoByteCharacter(last + 1)) last++
  const ends = [last + 1]
  if (last + 1 < text.length && text.charCodeAt(last + 1) < 0x80) ends.push(last + 2)
  let reason = ''
  for (const end of ends) {
    const stretch = text.slice(first, end)
    const bytes = textBytes(stretch)
    let decoded: string | null
    if (encoding === 'auto') {
      const guess = guessFor(stretch, bytes, codecs, detect)
      if ('reason' in guess) {
        reason ||= guess.reason
        continue
      }
      decoded = guess.text
    } else {
      decoded = decodeStrictly(bytes, encoding, codecs)
      if (decoded === null) {
        reason ||= `无法按 ${SOURCE_ENCODING_LABELS[encoding]} 解码`
        continue
      }
    }
    return { text: text.slice(0, first) + decoded + text.slice(end) }
  }
  return { text, reason }
}

function decodeStrictly(bytes: Uint8Array, encoding: LegacyEncoding, codecs: Iconv): string | null {
  try {
    return codecs.decode(bytes, CODEC[encoding], { fatal: true })
  } catch {
    return null
  }
}

type Guess = { encoding: LegacyEncoding; text: string } | { reason: string }

/**
 * The detector's guesses by the stretch of text they were made for. Another rule that changes
 * the rest of every name (a number typed into the insert rule) leaves the stretches alone, and
 * the detector is the costly part of a pass.
 */
const guesses = new Map<string, Guess>()
const GUESSES_KEPT = 100_000

function guessFor(stretch: string, bytes: Uint8Array, codecs: Iconv, detect: Detector): Guess {
  let guess = guesses.get(stretch)
  if (guess === undefined) {
    if (guesses.size >= GUESSES_KEPT) guesses.clear()
    guess = detectEncoding(bytes, codecs, detect)
    guesses.set(stretch, guess)
  }
  return guess
}

function detectEncoding(bytes: Uint8Array, codecs: Iconv, detect: Detector): Guess {
  const ranked = detect.detectAll(bytes, {
    detectEncodings: LEGACY.map((encoding) => CODEC[encoding]),
    minimumThreshold: 0,
  })
  let best: { encoding: LegacyEncoding; text: string; confidence: number } | null = null
  for (const { encoding: name, confidence } of ranked) {
    const encoding = LEGACY.find((e) => CODEC[e] === name?.toLowerCase())
    if (!encoding) continue
    const text = decodeStrictly(bytes, encoding, codecs)
    if (text === null) continue
    if (best === null) {
      best = { encoding, text, confidence }
      continue
    }
    if (text === best.text) continue
    if (confidence >= best.confidence * UNSURE_SHARE) {
      return {
        reason: `无法确定原来的编码：可能是 ${SOURCE_ENCODING_LABELS[best.encoding]} 或 ${SOURCE_ENCODING_LABELS[encoding]}`,
      }
    }
    break
  }
  if (best === null) return { reason: '无法识别原来的编码' }
  return best
}

const utf8 = new TextDecoder('utf-8', { fatal: true })

function undoDoubleConversion(
  text: string,
  encoding: SourceEncoding,
  codecs: Iconv,
): string | null {
  const tried = encoding === 'auto' ? DOUBLE_CONVERSIONS : [encoding]
  // Most names are no garbling's output: their bytes in the encoding are not UTF-8. Only the
  // rest are weighed, which costs more.
  const originals: string[] = []
  for (const garbling of tried) {
    const bytes = codecs.encode(text, CODEC[garbling])
    // A character the encoding lacks became "?": the text was not made by that garbling.
    if (codecs.decode(bytes, CODEC[garbling]) !== text) continue
    try {
      const original = utf8.decode(bytes)
      if (original !== text) originals.push(original)
    } catch {
      // Not UTF-8 underneath.
    }
  }
  if (originals.length === 0) return null
  let best: string | null = null
  let bestOddity = oddity(text, codecs)
  for (const original of originals) {
    const odd = oddity(original, codecs)
    if (odd < bestOddity) {
      best = original
      bestOddity = odd
    }
  }
  return best
}

const SYMBOL_OR_PUNCTUATION = /[\p{P}\p{S}]/u
const IDEOGRAPH = /\p{Ideographic}/u
const BROKEN = /[\p{Cc}\p{Co}\uFFFD]/u

/** How odd the text reads, as the file header counts it. */
function oddity(text: string, codecs: Iconv): number {
  let odd = 0
  for (const char of text) {
    if (char.charCodeAt(0) < 0x80 && char !== '\u007f') continue
    if (BROKEN.test(char)) odd += 3
    else if (SYMBOL_OR_PUNCTUATION.test(char)) odd += 1
    else if (IDEOGRAPH.test(char) && !commonIdeograph(char, codecs)) odd += 1
  }
  return odd
}

function commonIdeograph(char: string, codecs: Iconv): boolean {
  const leadIn = (encoding: string, low: number, high: number) => {
    const bytes = codecs.encode(char, encoding)
    const lead = bytes[0] ?? 0
    return bytes.length === 2 && lead >= low && lead <= high
  }
  return (
    leadIn('gb18030', 0xb0, 0xd7) || leadIn('big5', 0xa4, 0xc6) || leadIn('shift_jis', 0x88, 0x98)
  )
}
