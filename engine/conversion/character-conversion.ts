// The "字符转换" rule: the five conversions, each when switched on, in this order: 简繁, 拼音,
// 全角/半角, 中文数字, 大小写. A conversion's dictionaries must be loaded first
// (prepareCharacterConversion); the results are kept per distinct input in a ConversionCache,
// which the preview keeps from pass to pass, so a keystroke in another rule's field converts
// only the names whose input it changed.

import { getFileNameParts } from '../file-name'
import type { NameSystem } from '../metadata'
import type { ConvertRule } from '../rule-set'
import { convertNumerals } from './chinese-numerals'
import { convertLetterCase } from './letter-case'
import { loadPinyin, pinyinLoaded, toPinyin } from './pinyin'
import {
  loadScriptConversion,
  scriptConverter,
  type LoadProgress,
  type Pause,
} from './script-conversion'
import { parseUserPairs, splitByUserPairs, type UserPairs } from './user-pairs'
import { convertWidth } from './width'

/** Thrown when a conversion is asked for before its dictionaries are loaded. */
export class ConversionNotReadyError extends Error {
  constructor() {
    super('字符转换的词典尚未加载')
    this.name = 'ConversionNotReadyError'
  }
}

/** Whether every conversion the rule has switched on can run now. */
export function characterConversionReady(rule: ConvertRule): boolean {
  if (!rule.enabled) return true
  if (rule.scriptEnabled && !scriptConverter(rule.scriptConversion)) return false
  if (rule.pinyinEnabled && !pinyinLoaded()) return false
  return true
}

/**
 * Loads what the rule's switched-on conversions need, reporting the dictionary words built of
 * how many. Loading happens once for the life of the page.
 */
export async function prepareCharacterConversion(
  rule: ConvertRule,
  onProgress?: LoadProgress,
  pause?: Pause,
): Promise<void> {
  if (!rule.enabled) return
  const loads: Promise<void>[] = []
  if (rule.pinyinEnabled) loads.push(loadPinyin())
  if (rule.scriptEnabled) loads.push(loadScriptConversion(rule.scriptConversion, onProgress, pause))
  await Promise.all(loads)
}

/**
 * Whether two settings of the rule convert every text alike: all their fields but `enabled`.
 * Asked for every name, so written out field by field, which V8 reads far faster than fields
 * looked up by name from a list; a field added to the rule must be added here.
 */
function sameSettings(rule: ConvertRule, kept: ConvertRule): boolean {
  return (
    rule.processExt === kept.processExt &&
    rule.scriptEnabled === kept.scriptEnabled &&
    rule.scriptConversion === kept.scriptConversion &&
    rule.customWords === kept.customWords &&
    rule.pinyinEnabled === kept.pinyinEnabled &&
    rule.pinyinStyle === kept.pinyinStyle &&
    rule.pinyinTone === kept.pinyinTone &&
    rule.pinyinSeparator === kept.pinyinSeparator &&
    rule.pinyinCase === kept.pinyinCase &&
    rule.customReadings === kept.customReadings &&
    rule.widthEnabled === kept.widthEnabled &&
    rule.widthConversion === kept.widthConversion &&
    rule.numeralEnabled === kept.numeralEnabled &&
    rule.numeralConversion === kept.numeralConversion &&
    rule.caseEnabled === kept.caseEnabled &&
    rule.letterCase === kept.letterCase
  )
}

/** Results kept past one pass: more than this many inputs start the cache afresh. */
const CACHE_LIMIT = 200_000

/** Converted texts by their input, for one setting of the conversions. */
export class ConversionCache {
  /** A copy of the settings the results were kept for. */
  private kept: ConvertRule | null = null
  private system: NameSystem | null = null
  private results = new Map<string, string>()
  /** The last input and result at each position of the list, which most passes ask again. */
  private lastInputs: string[] = []
  private lastResults: string[] = []
  private words: UserPairs | null = null
  private readings: UserPairs | null = null

  /** Forgets what was kept when the settings differ from those it was kept for. */
  settle(rule: ConvertRule, system: NameSystem): void {
    const kept = this.kept
    if (
      kept !== null &&
      system === this.system &&
      this.results.size < CACHE_LIMIT &&
      sameSettings(rule, kept)
    )
      return
    this.kept = { ...rule }
    this.system = system
    this.results = new Map()
    this.lastInputs = []
    this.lastResults = []
    this.words = parseUserPairs(rule.scriptEnabled ? rule.customWords : '')
    this.readings = parseUserPairs(rule.pinyinEnabled ? rule.customReadings : '')
  }

  get(text: string): string | undefined {
    return this.results.get(text)
  }

  /** The result kept for `text` when it was also the last input at `position`. */
  getAt(text: string, position: number): string | undefined {
    return this.lastInputs[position] === text ? this.lastResults[position] : undefined
  }

  setAt(text: string, position: number, converted: string): void {
    this.lastInputs[position] = text
    this.lastResults[position] = converted
  }

  set(text: string, converted: string): void {
    this.results.set(text, converted)
  }

  get userWords(): UserPairs {
    return this.words!
  }

  get userReadings(): UserPairs {
    return this.readings!
  }
}

/** The text through each switched-on conversion, without the cache. */
function convertText(
  text: string,
  rule: ConvertRule,
  system: NameSystem,
  cache: ConversionCache,
): string {
  let current = text
  if (rule.scriptEnabled) {
    const convert = scriptConverter(rule.scriptConversion)
    if (!convert) throw new ConversionNotReadyError()
    let converted = ''
    for (const piece of splitByUserPairs(current, cache.userWords)) {
      converted += 'word' in piece ? piece.replacement : convert(piece.text)
    }
    current = converted
  }
  if (rule.pinyinEnabled) {
    if (!pinyinLoaded()) throw new ConversionNotReadyError()
    current = toPinyin(
      current,
      {
        style: rule.pinyinStyle,
        tone: rule.pinyinTone,
        separator: rule.pinyinSeparator,
        letterCase: rule.pinyinCase,
      },
      cache.userReadings,
    )
  }
  if (rule.widthEnabled) current = convertWidth(current, rule.widthConversion, system)
  if (rule.numeralEnabled) current = convertNumerals(current, rule.numeralConversion)
  if (rule.caseEnabled) current = convertLetterCase(current, rule.letterCase)
  return current
}

/**
 * The name converted (its base name only, unless the rule works on the extension too), from the
 * cache when it was converted before under the same settings. `position`, the name's place in
 * the list when it has one, lets a pass that gives a place the same name as the pass before
 * find its result without a lookup in the cache's map. Throws ConversionNotReadyError
 * when a switched-on conversion is not loaded.
 */
export function convertName(
  name: string,
  rule: ConvertRule,
  system: NameSystem,
  cache: ConversionCache,
  position = -1,
): string {
  cache.settle(rule, system)
  if (position >= 0) {
    const last = cache.getAt(name, position)
    if (last !== undefined) return last
  }
  let converted = cache.get(name)
  if (converted === undefined) {
    if (rule.processExt) converted = convertText(name, rule, system, cache)
    else {
      const { name: base, extension } = getFileNameParts(name)
      converted = convertText(base, rule, system, cache) + extension
    }
    cache.set(name, converted)
  }
  if (position >= 0) cache.setAt(name, position, converted)
  return converted
}
