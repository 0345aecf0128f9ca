// The rename engine: the pure computation of a file's new name from its name, its position in
// the list being computed and its modification time, under the rule set.

export type {
  ConvertRule,
  CustomJSRule,
  LetterCase,
  NumeralConversion,
  PinyinCase,
  PinyinSeparator,
  PinyinStyle,
  PinyinTone,
  ScriptConversion,
  SourceEncoding,
  WidthConversion,
  InsertPosition,
  InsertRule,
  InsertType,
  NewNameRule,
  NumberField,
  RegexRule,
  ReplaceRule,
  ReplaceType,
  RuleSet,
  SequenceRule,
  SequenceType,
} from './rule-set'
export { createDefaultRuleSet } from './rule-set'
export {
  RenameEngine,
  ruleSetUsesMetadata,
  type FileOutcome,
  type RenameEngineOptions,
} from './rename-engine'
export {
  cleanMetadataText,
  METADATA_FIELD_LABELS,
  missingMetadataText,
  removedCharacter,
  type RemovedCharacter,
  type CleanedValue,
  type MediaMetadata,
  type MetadataField,
  type NameSystem,
} from './metadata'
export {
  characterConversionReady,
  ConversionCache,
  ConversionNotReadyError,
  prepareCharacterConversion,
} from './conversion/character-conversion'
export { SOURCE_ENCODING_LABELS } from './conversion/name-repair'
export { holdsRawBytes, shownText, textByteLength, textBytes, textBytesInHex } from './carried-text'
export { NOT_NUMBERS } from './conversion/chinese-numerals'
export { getFileNameParts, type FileNameParts } from './file-name'
export { escapeRegExp } from './replace-rule'
export { toChineseNumeral, toLetterSequence, toRomanNumeral } from './numerals'
export {
  expandTemplate,
  hasChineseBracketPlaceholder,
  templateUsesMetadata,
  type TemplateContext,
} from './template'
export { formatDatePattern, DatePatternError } from './date-pattern'
export { randomUuid } from './random-uuid'
export {
  prepareRenameEngine,
  isRenameEngineReady,
  RenameEngineNotReadyError,
  RegexTimeoutError,
  SCRIPT_TIME_LIMIT_MS,
  HEAP_MAXIMUM_BYTES,
  sandboxHeapBytes,
} from './script-sandbox'
