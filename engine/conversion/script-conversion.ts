// 简繁转换 with OpenCC's dictionaries (opencc-js). The dictionaries are a megabyte of text and
// their tries take seconds to build, so they are loaded only when a conversion is first asked
// for, and built a slice at a time so that the page stays responsive and can show progress.
// A built conversion is kept for the life of the page.

import type { ScriptConversion } from '../rule-set'
import type { Trie } from 'opencc-js/core'

type DictLike = string | readonly (readonly [string, string])[]
type DictGroup = readonly DictLike[]

export type ScriptConverter = (text: string) => string

/** Told how many dictionary words are in their tries, of how many. */
export type LoadProgress = (done: number, total: number) => void
/** Lets the page work between two slices of loading. */
export type Pause = () => Promise<void>

const SLICE_MS = 30

const built = new Map<ScriptConversion, ScriptConverter>()
const building = new Map<
  ScriptConversion,
  { promise: Promise<void>; listeners: Set<LoadProgress> }
>()

/** The conversion when it is loaded. */
export function scriptConverter(conversion: ScriptConversion): ScriptConverter | undefined {
  return built.get(conversion)
}

const pauseForPage: Pause = () => new Promise((resume) => setTimeout(resume, 0))

/** Loads and builds a conversion, once however often it is asked for. */
export function loadScriptConversion(
  conversion: ScriptConversion,
  onProgress?: LoadProgress,
  pause: Pause = pauseForPage,
): Promise<void> {
  if (built.has(conversion)) return Promise.resolve()
  let job = building.get(conversion)
  if (!job) {
    const listeners = new Set<LoadProgress>()
    const promise = build(
      conversion,
      (done, total) => listeners.forEach((l) => l(done, total)),
      pause,
    )
      .then((converter) => {
        built.set(conversion, converter)
      })
      .finally(() => building.delete(conversion))
    job = { promise, listeners }
    building.set(conversion, job)
  }
  if (onProgress) job.listeners.add(onProgress)
  return job.promise
}

interface TrieWork {
  trie: Trie
  /** The words of each dictionary, in the order they go in: a later word wins over an earlier one. */
  words: (readonly [string, string])[][]
}

function dictWords(dict: DictLike): (readonly [string, string])[] {
  if (typeof dict !== 'string') return dict.slice()
  if (dict === '') return []
  return dict.split('|').map((entry) => {
    const space = entry.indexOf(' ')
    return [entry.slice(0, space), entry.slice(space + 1)] as const
  })
}

async function build(
  conversion: ScriptConversion,
  onProgress: LoadProgress,
  pause: Pause,
): Promise<ScriptConverter> {
  onProgress(0, 1)
  const [{ Trie }, { configs }] = await Promise.all([
    import('opencc-js/core'),
    import('opencc-js/preset'),
  ])
  const config = configs[conversion] as
    | {
        normalizationChain?: readonly DictGroup[]
        segmentation?: DictLike | DictGroup
        conversionChain: readonly DictGroup[]
      }
    | undefined
  if (!config) throw new Error(`OpenCC 没有转换 ${conversion}`)

  // As opencc-js builds its tries: in a group the first dictionary wins, so it goes in last.
  const trieOf = (group: DictGroup): TrieWork => ({
    trie: new Trie(),
    words: group.slice().reverse().map(dictWords),
  })
  const normalization = (config.normalizationChain ?? []).map(trieOf)
  const segmentation =
    config.segmentation === undefined
      ? null
      : Array.isArray(config.segmentation) &&
          config.segmentation.every((d) => typeof d === 'string')
        ? trieOf(config.segmentation as DictGroup)
        : trieOf([config.segmentation as DictLike])
  const chain = config.conversionChain.map(trieOf)
  const all = [...normalization, ...(segmentation ? [segmentation] : []), ...chain]

  const total = all.reduce((sum, work) => sum + work.words.reduce((n, w) => n + w.length, 0), 0)
  let done = 0
  let sliceStart = performance.now()
  for (const { trie, words } of all) {
    for (const dict of words) {
      for (let i = 0; i < dict.length; i++) {
        const [word, replacement] = dict[i] as readonly [string, string]
        trie.addWord(word, replacement)
        if ((++done & 1023) === 0 && performance.now() - sliceStart > SLICE_MS) {
          onProgress(done, total)
          await pause()
          sliceStart = performance.now()
        }
      }
    }
  }
  onProgress(total, total)

  const normalize = (text: string) => normalization.reduce((t, { trie }) => trie.convert(t), text)
  const tries = chain.map(({ trie }) => trie)
  const convertPiece = (text: string) => {
    const normal = normalize(text)
    const segments = segmentation ? segmentation.trie.segment(normal) : [normal]
    let result = ''
    for (const segment of segments) result += tries.reduce((t, trie) => trie.convert(t), segment)
    return result
  }
  return piecewise(convertPiece, boundaryCharacters(all))
}

/**
 * The ASCII characters that no dictionary word holds. No word can match across one, so a text
 * cut at them converts piece by piece exactly as it does whole (the dictionaries hold a few
 * words with Latin letters and "-", such as "U盘" and "SQL注入", and none with a digit, a space,
 * "_" or ".").
 */
function boundaryCharacters(all: readonly TrieWork[]): RegExp {
  const inWords = new Set<string>()
  for (const { words } of all) {
    for (const dict of words) {
      for (const [word] of dict) {
        for (const c of word) if (c < '\x80') inWords.add(c)
      }
    }
  }
  let boundary = ''
  for (let code = 0; code < 0x80; code++) {
    const c = String.fromCharCode(code)
    if (!inWords.has(c)) boundary += '\\x' + code.toString(16).padStart(2, '0')
  }
  return new RegExp(`[${boundary}]+`, 'g')
}

/** Results kept per piece: more than this many start afresh. */
const PIECE_CACHE_LIMIT = 100_000

/**
 * Converts a text piece by piece between boundary characters, keeping each piece's result: names
 * share their words, and a keystroke that adds ASCII text to every name finds its pieces kept.
 */
function piecewise(convertPiece: ScriptConverter, boundary: RegExp): ScriptConverter {
  let kept = new Map<string, string>()
  const convertKept = (piece: string) => {
    let converted = kept.get(piece)
    if (converted === undefined) {
      if (kept.size >= PIECE_CACHE_LIMIT) kept = new Map()
      converted = convertPiece(piece)
      kept.set(piece, converted)
    }
    return converted
  }
  return (text: string) => {
    let result = ''
    let from = 0
    boundary.lastIndex = 0
    for (let match = boundary.exec(text); match !== null; match = boundary.exec(text)) {
      if (match.index > from) result += convertKept(text.slice(from, match.index))
      result += match[0]
      from = match.index + match[0].length
    }
    if (from < text.length) result += convertKept(text.slice(from))
    return result
  }
}
