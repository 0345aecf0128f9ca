// The configuration of the renaming rules. The batch page holds one RuleSet, the rule
// editors change it in place, and every preview pass builds a RenameEngine that reads it.

/**
 * A number field of a rule. The editors let the user empty a field, which leaves null (or
 * undefined); the engine reads an emptied field as 0.
 */
export type NumberField = number | null | undefined

export type ReplaceType =
  | 'specific'
  | 'frontN'
  | 'backN'
  | 'positionMN'
  | 'reversePositionMN'
  | 'afterString'
  | 'beforeString'
  | 'afterStringN'
  | 'beforeStringN'

export type InsertType = 'text' | 'sequence'

export type InsertPosition = 'start' | 'end' | 'afterN' | 'beforeN' | 'afterString' | 'beforeString'

export type SequenceType =
  'arabic' | 'chineseSmall' | 'chineseBig' | 'englishLower' | 'englishUpper' | 'roman'

export interface ReplaceRule {
  enabled: boolean
  processExt: boolean
  ignoreCase: boolean
  type: ReplaceType
  searchText: string
  replaceText: string
  count: NumberField
  position: NumberField
}

export interface InsertRule {
  enabled: boolean
  processExt: boolean
  type: InsertType
  position: InsertPosition
  charPosition: NumberField
  searchString: string
  text: string
  sequenceType: SequenceType
  startNumber: NumberField
  digits: NumberField
  prefix: string
  suffix: string
}

export interface SequenceRule {
  enabled: boolean
  processExt: boolean
  groupIndex: NumberField
  targetLength: NumberField
  fillChar: string
}

export interface NewNameRule {
  enabled: boolean
  processExt: boolean
  template: string
}

export interface RegexRule {
  enabled: boolean
  processExt: boolean
  pattern: string
  replacement: string
  useGlobal: boolean
  ignoreCase: boolean
}

export interface CustomJSRule {
  enabled: boolean
  processExt: boolean
  code: string
}

/** 修复乱码: the encoding the names were written in, or a guess per name. */
export type SourceEncoding = 'auto' | 'gb18030' | 'big5' | 'shiftJis' | 'eucKr' | 'windows1252'
/** 简繁转换: OpenCC's conversions, by the name of their configuration. */
export type ScriptConversion = 's2t' | 's2tw' | 's2twp' | 's2hk' | 't2s' | 'tw2s' | 'hk2s'
export type PinyinStyle = 'full' | 'initials'
export type PinyinTone = 'none' | 'marks' | 'numbers'
export type PinyinSeparator = 'none' | 'space' | 'hyphen' | 'underscore'
export type PinyinCase = 'lower' | 'capitalized' | 'upper'
export type WidthConversion = 'toHalf' | 'toFull'
export type NumeralConversion = 'toArabic' | 'toChinese'
export type LetterCase = 'lower' | 'upper' | 'titleCase' | 'sentenceCase'

/**
 * The character conversions (the editor's "字符转换"), run after the six rules. Each operation
 * has its own switch and runs, when on, in the order of the fields: repair, script, pinyin,
 * width, numerals, letter case.
 */
export interface ConvertRule {
  enabled: boolean
  processExt: boolean
  repairEnabled: boolean
  repairEncoding: SourceEncoding
  scriptEnabled: boolean
  scriptConversion: ScriptConversion
  /** The user's own pairs, one `原词=译词` a line, matched before the dictionaries. */
  customWords: string
  pinyinEnabled: boolean
  pinyinStyle: PinyinStyle
  pinyinTone: PinyinTone
  pinyinSeparator: PinyinSeparator
  pinyinCase: PinyinCase
  /** The user's own readings, one `词=pin yin` a line, matched before the dictionary. */
  customReadings: string
  widthEnabled: boolean
  widthConversion: WidthConversion
  numeralEnabled: boolean
  numeralConversion: NumeralConversion
  caseEnabled: boolean
  letterCase: LetterCase
}

export interface RuleSet {
  replace: ReplaceRule
  insert: InsertRule
  sequence: SequenceRule
  newName: NewNameRule
  regex: RegexRule
  customJS: CustomJSRule
  convert: ConvertRule
  /**
   * Whether the numbers the rules write (the insert rule's sequence, the template's counter)
   * follow the file table's order, its view mode and sort, instead of the list's order.
   */
  numberByTableOrder: boolean
}

/** A fresh rule set with every rule off and every field at its default. */
export function createDefaultRuleSet(): RuleSet {
  return {
    replace: {
      enabled: false,
      processExt: false,
      ignoreCase: false,
      type: 'specific',
      searchText: '',
      replaceText: '',
      count: 1,
      position: 1,
    },
    insert: {
      enabled: false,
      processExt: false,
      type: 'text',
      position: 'start',
      charPosition: 1,
      searchString: '',
      text: '',
      sequenceType: 'arabic',
      startNumber: 1,
      digits: 3,
      prefix: '',
      suffix: '',
    },
    sequence: {
      enabled: false,
      processExt: false,
      groupIndex: 1,
      targetLength: 2,
      fillChar: '0',
    },
    newName: {
      enabled: false,
      processExt: false,
      template: '',
    },
    regex: {
      enabled: false,
      processExt: false,
      pattern: '',
      replacement: '',
      useGlobal: true,
      ignoreCase: false,
    },
    customJS: {
      enabled: false,
      processExt: false,
      code: '',
    },
    convert: {
      enabled: false,
      processExt: false,
      repairEnabled: false,
      repairEncoding: 'auto',
      scriptEnabled: false,
      scriptConversion: 's2t',
      customWords: '',
      pinyinEnabled: false,
      pinyinStyle: 'full',
      pinyinTone: 'none',
      pinyinSeparator: 'none',
      pinyinCase: 'lower',
      customReadings: '',
      widthEnabled: false,
      widthConversion: 'toHalf',
      numeralEnabled: false,
      numeralConversion: 'toArabic',
      caseEnabled: false,
      letterCase: 'lower',
    },
    numberByTableOrder: false,
  }
}

/** The value of a number field, with an emptied field read as 0. */
export function numberField(value: NumberField): number {
  return value ?? 0
}
