// 汉字转拼音 with pinyin-pro, which reads a run of Chinese characters as words so that a
// character with several readings gets the one its word gives it (重庆 chongqing, 重要 zhongyao).
// The library is loaded when the operation is first switched on.

import type { PinyinCase, PinyinSeparator, PinyinStyle, PinyinTone } from '../rule-set'
import { splitByUserPairs, type UserPairs } from './user-pairs'

type PinyinPro = typeof import('pinyin-pro')

let library: PinyinPro | null = null
let loading: Promise<void> | null = null

export function pinyinLoaded(): boolean {
  return library !== null
}

export function loadPinyin(): Promise<void> {
  loading ??= import('pinyin-pro').then((module) => {
    library = module
  })
  return loading
}

export interface PinyinOptions {
  style: PinyinStyle
  tone: PinyinTone
  separator: PinyinSeparator
  letterCase: PinyinCase
}

const SEPARATORS: Record<PinyinSeparator, string> = {
  none: '',
  space: ' ',
  hyphen: '-',
  underscore: '_',
}

const HAN_RUN = /\p{Script=Han}+/gu
// A letter or digit that is not Chinese: a separator goes between it and a syllable beside it.
const WORD_CHARACTER = /[\p{L}\p{N}]/u

/** A syllable or a piece of text that stays as it is. */
type Piece = { syllable: string } | { text: string }

/** The user's reading of a word, one syllable per space-separated part, in the asked tone style. */
function userSyllables(reading: string, tone: PinyinTone, pinyin: PinyinPro): string[] {
  return reading
    .split(/\s+/)
    .filter((s) => s !== '')
    .map((syllable) => {
      if (tone === 'none')
        return pinyin.convert(syllable, { format: 'toneNone' }).replace(/[0-5]$/, '')
      if (tone === 'numbers') return pinyin.convert(syllable, { format: 'symbolToNum' })
      return pinyin.convert(syllable, { format: 'numToSymbol' })
    })
}

const TONE_TYPES = { none: 'none', marks: 'symbol', numbers: 'num' } as const

/** Results kept per run: more than this many start afresh. */
const RUN_CACHE_LIMIT = 100_000

/**
 * The reading of each run of Chinese characters, by tone style. A run is read as a whole (its
 * words decide its characters' readings) and does not depend on what stands around it, so names
 * that share a run, and a keystroke that adds other text to every name, find it kept.
 */
const runReadings = new Map<PinyinTone, Map<string, Piece[]>>()

function readRun(run: string, tone: PinyinTone, pinyin: PinyinPro): Piece[] {
  let kept = runReadings.get(tone)
  if (kept === undefined || kept.size >= RUN_CACHE_LIMIT) {
    kept = new Map()
    runReadings.set(tone, kept)
  }
  let pieces = kept.get(run)
  if (pieces === undefined) {
    pieces = pinyin
      .pinyin(run, { type: 'all', toneType: TONE_TYPES[tone] })
      .map((item) => (item.pinyin === '' ? { text: item.origin } : { syllable: item.pinyin }))
    kept.set(run, pieces)
  }
  return pieces
}

function pieces(text: string, readings: UserPairs, tone: PinyinTone, pinyin: PinyinPro): Piece[] {
  const out: Piece[] = []
  for (const piece of splitByUserPairs(text, readings)) {
    if ('word' in piece) {
      const syllables = userSyllables(piece.replacement, tone, pinyin)
      // A reading left empty keeps the word as it is.
      if (syllables.length === 0) out.push({ text: piece.word })
      else for (const syllable of syllables) out.push({ syllable })
      continue
    }
    let from = 0
    for (const run of piece.text.matchAll(HAN_RUN)) {
      if (run.index > from) out.push({ text: piece.text.slice(from, run.index) })
      for (const item of readRun(run[0], tone, pinyin)) out.push(item)
      from = run.index + run[0].length
    }
    if (from < piece.text.length) out.push({ text: piece.text.slice(from) })
  }
  return out
}

function shape(syllable: string, { style, letterCase }: PinyinOptions): string {
  let s = style === 'initials' ? [...syllable][0]! : syllable
  if (letterCase === 'upper') s = s.toUpperCase()
  else if (letterCase === 'capitalized') s = s.charAt(0).toUpperCase() + s.slice(1)
  return s
}

/** A run of Chinese characters written out, and whether it starts and ends with a syllable. */
interface ShapedRun {
  text: string
  startsWithSyllable: boolean
  endsWithSyllable: boolean
}

/** Runs written out under `shapedFor`, the options they were written with. */
let shapedFor: PinyinOptions | null = null
let shapedRuns = new Map<string, ShapedRun>()

function shapedRun(run: string, options: PinyinOptions, pinyin: PinyinPro): ShapedRun {
  const kept = shapedFor
  if (
    kept === null ||
    kept.style !== options.style ||
    kept.tone !== options.tone ||
    kept.separator !== options.separator ||
    kept.letterCase !== options.letterCase ||
    shapedRuns.size >= RUN_CACHE_LIMIT
  ) {
    shapedFor = { ...options }
    shapedRuns = new Map()
  }
  let shaped = shapedRuns.get(run)
  if (shaped === undefined) {
    const items = readRun(run, options.tone, pinyin)
    shaped = {
      text: joinPieces(items, options),
      startsWithSyllable: items.length > 0 && 'syllable' in items[0]!,
      endsWithSyllable: items.length > 0 && 'syllable' in items[items.length - 1]!,
    }
    shapedRuns.set(run, shaped)
  }
  return shaped
}

/** Text that stays as it is, after what `result` holds: the separator goes before it after a syllable. */
function appendText(result: string, text: string, afterSyllable: boolean, separator: string) {
  return afterSyllable && WORD_CHARACTER.test(text[0]!) ? result + separator + text : result + text
}

/**
 * The text with its Chinese characters written in pinyin and everything else kept. The
 * separator goes between two syllables and between a syllable and a letter or digit beside it.
 * Throws when pinyin-pro is not loaded.
 */
export function toPinyin(text: string, options: PinyinOptions, readings: UserPairs): string {
  const pinyin = library
  if (pinyin === null) throw new Error('拼音库尚未加载')
  if (readings.byFirst.size > 0)
    return joinPieces(pieces(text, readings, options.tone, pinyin), options)
  // Without the user's readings, each run of Chinese characters is written out once: two runs
  // always have other text between them, so a run meets no syllable beside it, and only its
  // first syllable's separator depends on what comes before it.
  const separator = SEPARATORS[options.separator]
  let result = ''
  let afterSyllable = false
  let from = 0
  HAN_RUN.lastIndex = 0
  for (let match = HAN_RUN.exec(text); match !== null; match = HAN_RUN.exec(text)) {
    if (match.index > from) {
      result = appendText(result, text.slice(from, match.index), afterSyllable, separator)
    }
    const run = shapedRun(match[0], options, pinyin)
    if (run.startsWithSyllable && result !== '' && WORD_CHARACTER.test(result[result.length - 1]!))
      result += separator
    result += run.text
    afterSyllable = run.endsWithSyllable
    from = match.index + match[0].length
  }
  if (from < text.length) result = appendText(result, text.slice(from), afterSyllable, separator)
  return result
}

/** The pieces written out one after another, each syllable shaped, with the separators. */
function joinPieces(pieces: readonly Piece[], options: PinyinOptions): string {
  const separator = SEPARATORS[options.separator]
  let result = ''
  let lastWasSyllable = false
  for (const piece of pieces) {
    if ('syllable' in piece) {
      if (result !== '' && (lastWasSyllable || WORD_CHARACTER.test(result[result.length - 1]!)))
        result += separator
      result += shape(piece.syllable, options)
      lastWasSyllable = true
    } else {
      if (lastWasSyllable && WORD_CHARACTER.test(piece.text[0]!)) result += separator
      result += piece.text
      lastWasSyllable = false
    }
  }
  return result
}
