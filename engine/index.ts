export type {
  CustomJSRule,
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
