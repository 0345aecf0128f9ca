import type { RegexRule } from './rule-set'
import { isLinearTimePattern } from './regex-linear'
import { backtrackingBound, fitsBudget, type BacktrackingBound } from './regex-backtracking'
import { sandboxRegexReplace } from './script-sandbox'

/**
 * A regex rule's pattern, compiled once for a pass. The page's own engine runs it when V8's
 * linear-time fallback can take over a pattern that backtracks too much, or when the pattern's
 * backtracking is bounded and small for the name at hand; any other pattern runs in the sandbox,
 * where a call that takes too long is interrupted and fails.
 */
export class CompiledRegexRule {
  readonly pattern: string
  readonly useGlobal: boolean
  readonly ignoreCase: boolean
  private readonly flags: string
  private readonly native: RegExp
  private readonly linear: boolean
  private readonly bound: BacktrackingBound | null

  /** Throws a SyntaxError when the pattern is not a valid regular expression. */
  constructor(pattern: string, useGlobal: boolean, ignoreCase: boolean) {
    this.pattern = pattern
    this.useGlobal = useGlobal
    this.ignoreCase = ignoreCase
    this.flags = regexFlags(useGlobal, ignoreCase)
    this.native = new RegExp(pattern, this.flags)
    this.linear = isLinearTimePattern(pattern, this.flags)
    this.bound = this.linear ? null : backtrackingBound(pattern)
  }

  /** Whether this was compiled from the rule's current fields. */
  matches(rule: RegexRule): boolean {
    return (
      rule.pattern === this.pattern &&
      rule.useGlobal === this.useGlobal &&
      rule.ignoreCase === this.ignoreCase
    )
  }

  /** Replaces the first match, or every match with "g", by the replacement template. */
  replace(name: string, replacement: string): string {
    if (this.linear || (this.bound !== null && fitsBudget(this.bound, name.length))) {
      return name.replace(this.native, replacement)
    }
    return sandboxRegexReplace(this.pattern, this.flags, name, replacement)
  }
}

/** "i" for ignoring case, then "g" for every match; no other flag. */
export function regexFlags(useGlobal: boolean, ignoreCase: boolean): string {
  return (ignoreCase ? 'i' : '') + (useGlobal ? 'g' : '')
}
