// The configuration of the six renaming rules. The batch page holds one RuleSet, the rule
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

export interface RuleSet {
  replace: ReplaceRule
  insert: InsertRule
  sequence: SequenceRule
  newName: NewNameRule
  regex: RegexRule
  customJS: CustomJSRule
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
    numberByTableOrder: false,
  }
}

/** The value of a number field, with an emptied field read as 0. */
export function numberField(value: NumberField): number {
  return value ?? 0
}
