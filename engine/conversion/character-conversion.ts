// The "字符转换" rule: the six conversions, each when switched on, in this order: 修复乱码, 简繁,
// 拼音, 全角/半角, 中文数字, 大小写. A conversion's dictionaries must be loaded first
// (prepareCharacterConversion); the results are kept by the names' places in the list in a
// ConversionCache, which the preview keeps from pass to pass, so a keystroke in another rule's
// field converts only the names whose input it changed. A name that 修复乱码 could not repair goes
// on through the other conversions as it was, and the cache keeps the reason beside the result.

import { getFileNameParts } from '../file-name'
import type { NameSystem } from '../metadata'
import type { ConvertRule } from '../rule-set'
import { convertNumerals } from './chinese-numerals'
import { convertLetterCase } from './letter-case'
import { loadNameRepair, nameRepairLoaded, repairText } from './name-repair'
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
  if (rule.repairEnabled && !nameRepairLoaded()) return false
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
  // The dictionaries' progress, when they load, tells the most; else the libraries' of 修复乱码.
  const dictionariesLoad = rule.scriptEnabled && !scriptConverter(rule.scriptConversion)
  if (rule.repairEnabled) loads.push(loadNameRepair(dictionariesLoad ? undefined : onProgress))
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
    rule.repairEnabled === kept.repairEnabled &&
    rule.repairEncoding === kept.repairEncoding &&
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

/**
 * Converted texts by the place in the list they were asked for, for one setting of the
 * conversions: each place keeps its two latest inputs and their results. A keystroke in another
 * rule's field gives most places the input of the pass before, and a keystroke taken back gives
 * them that of the pass before it; any other input is converted afresh, from the conversions'
 * own results kept per word and per run of Chinese characters. Kept by place rather than in a
 * map by input, a keystroke that changes every input neither hashes them nor keeps the inputs
 * of every pass alive.
 */
export class ConversionCache {
  /** A copy of the settings the results were kept for. */
  private kept: ConvertRule | null = null
  private system: NameSystem | null = null
  /** Four entries a place: its latest input and result, then the ones before them. */
  private recent: (string | undefined)[] = []
  /** Why 修复乱码 left a text as it was, by the name the text is part of. */
  private unrepaired = new Map<string, string>()
  private words: UserPairs | null = null
  private readings: UserPairs | null = null

  /** Forgets what was kept when the settings differ from those it was kept for. */
  settle(rule: ConvertRule, system: NameSystem): void {
    const kept = this.kept
    if (kept !== null && system === this.system && sameSettings(rule, kept)) return
    this.kept = { ...rule }
    this.system = system
    this.recent = []
    this.unrepaired = new Map()
    this.words = parseUserPairs(rule.scriptEnabled ? rule.customWords : '')
    this.readings = parseUserPairs(rule.pinyinEnabled ? rule.customReadings : '')
  }

  /** The result kept for `text` at place `position` (0 for the first). */
  get(text: string, position: number): string | undefined {
    const recent = this.recent
    const at = position * 4
    if (recent[at] === text) return recent[at + 1]
    if (recent[at + 2] !== text) return undefined
    // The older input is asked again: it becomes the latest.
    const converted = recent[at + 3]
    recent[at + 2] = recent[at]
    recent[at + 3] = recent[at + 1]
    recent[at] = text
    recent[at + 1] = converted
    return converted
  }

  set(text: string, position: number, converted: string): void {
    const recent = this.recent
    const at = position * 4
    // Filled place by place from the start, so that the array stays dense.
    while (recent.length < at) recent.push(undefined, undefined, undefined, undefined)
    if (recent.length === at) {
      recent.push(text, converted, undefined, undefined)
      return
    }
    recent[at + 2] = recent[at]
    recent[at + 3] = recent[at + 1]
    recent[at] = text
    recent[at + 1] = converted
  }

  /** Why 修复乱码 could not repair the name, when it could not. */
  unrepairedReason(text: string): string | undefined {
    return this.unrepaired.get(text)
  }

  setUnrepaired(text: string, reason: string): void {
    this.unrepaired.set(text, reason)
  }

  get userWords(): UserPairs {
    return this.words!
  }

  get userReadings(): UserPairs {
    return this.readings!
  }
}

/**
 * The text through each switched-on conversion, without the cache; `unrepaired` hears why
 * 修复乱码 left the text as it was.
 */
function convertText(
  text: string,
  rule: ConvertRule,
  system: NameSystem,
  cache: ConversionCache,
  unrepaired: (reason: string) => void,
): string {
  let current = text
  if (rule.repairEnabled) {
    if (!nameRepairLoaded()) throw new ConversionNotReadyError()
    const repaired = repairText(current, rule.repairEncoding)
    if (repaired.reason !== undefined) unrepaired(repaired.reason)
    current = repaired.text
  }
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
 * cache when the same name was converted at the same place `position` of the list (a file's
 * index in the pass) lately, under the same settings. Throws ConversionNotReadyError when a
 * switched-on conversion is not loaded.
 */
export function convertName(
  name: string,
  rule: ConvertRule,
  system: NameSystem,
  cache: ConversionCache,
  position: number,
): string {
  cache.settle(rule, system)
  const kept = cache.get(name, position)
  if (kept !== undefined) return kept
  let converted: string
  const unrepaired = (reason: string) => cache.setUnrepaired(name, reason)
  if (rule.processExt) converted = convertText(name, rule, system, cache, unrepaired)
  else {
    const { name: base, extension } = getFileNameParts(name)
    converted = convertText(base, rule, system, cache, unrepaired) + extension
  }
  cache.set(name, position, converted)
  return converted
}
