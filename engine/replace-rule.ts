import type { ReplaceRule } from './rule-set'
import { numberField } from './rule-set'

const REGEXP_SYNTAX = /[.*+?^${}()|[\]\\]/g

/** Escapes the characters that a regular expression reads as syntax, so that it matches the text. */
export function escapeRegExp(text: string): string {
  return text.replace(REGEXP_SYNTAX, '\\$&')
}

/** The code units of a before position j; nothing for a negative j. */
function upTo(a: string, j: number): string {
  return j <= 0 ? '' : a.slice(0, j)
}

/** The code units of a from position i on; all of a for a negative i. */
function from(a: string, i: number): string {
  return a.slice(Math.max(0, i))
}

/**
 * The replace rule, applied to the working text a. `specificPattern` is the rule's search
 * text compiled for `specific` (global, case-insensitive when the rule says so); the engine
 * compiles it once and hands it in.
 */
export function applyReplace(a: string, rule: ReplaceRule, specificPattern: RegExp): string {
  const search = rule.searchText
  const replacement = rule.replaceText
  const n = numberField(rule.count)
  const m = numberField(rule.position)
  const length = a.length

  switch (rule.type) {
    case 'specific':
      // The search text is escaped, so the pattern has no groups: "$1" and "$<x>" stay literal
      // and only "$&", "$`", "$'" and "$$" are read in the replacement.
      return a.replace(specificPattern, replacement)
    case 'frontN':
      return replacement + from(a, n)
    case 'backN':
      return upTo(a, Math.max(0, length - n)) + replacement
    case 'positionMN':
      return upTo(a, m) + replacement + from(a, m + n)
    case 'reversePositionMN': {
      const start = Math.max(0, length - m)
      return upTo(a, start) + replacement + from(a, start + n)
    }
    case 'afterString': {
      const i = findSearchText(a, search, rule.ignoreCase)
      if (i < 0) return a
      const end = i + search.length
      return upTo(a, end) + replacement + from(a, end)
    }
    case 'beforeString': {
      const i = findSearchText(a, search, rule.ignoreCase)
      if (i < 0) return a
      return upTo(a, i) + replacement + from(a, i)
    }
    case 'afterStringN': {
      const i = findSearchText(a, search, rule.ignoreCase)
      if (i < 0) return a
      const end = i + search.length
      return upTo(a, end) + replacement + from(a, end + n)
    }
    case 'beforeStringN': {
      const i = findSearchText(a, search, rule.ignoreCase)
      if (i < 0) return a
      return upTo(a, Math.max(0, i - n)) + replacement + from(a, i)
    }
    default:
      return a
  }
}

/** The regular expression that `specific` replaces with: every occurrence of the search text. */
export function compileSpecificPattern(searchText: string, ignoreCase: boolean): RegExp {
  return new RegExp(escapeRegExp(searchText), ignoreCase ? 'gi' : 'g')
}

/**
 * The position of the first occurrence of the search text, or -1. Ignoring case compares the
 * lower-case forms and uses the position found there.
 */
function findSearchText(a: string, search: string, ignoreCase: boolean): number {
  return ignoreCase ? a.toLowerCase().indexOf(search.toLowerCase()) : a.indexOf(search)
}
