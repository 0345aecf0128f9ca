// Which patterns the web view's linear-time regular-expression engine can take over.
//
// The host starts the web view with V8's --enable-experimental-regexp-engine-on-excessive-backtracks:
// a pattern that backtracks too much is then run again by V8's linear-time engine. That engine
// takes only part of the language, and V8 falls back to it only for patterns it could run from
// the start. This check accepts a conservative subset of those: no backreferences, no
// lookarounds, no lazy quantifiers, no case folding, and bounded repetition that V8 would not
// need to copy more than 16 times. Any other pattern is run where it can be interrupted instead.

import { PatternReader } from './pattern-reader'

const MAX_REPLICATION = 16

/** Thrown inside the scan when the pattern leaves the accepted subset. */
class NotLinear extends Error {}

/**
 * Whether V8's linear-time fallback can run this pattern with these flags. The pattern must be
 * valid (compile it first); an answer of false is always safe.
 */
export function isLinearTimePattern(pattern: string, flags: string): boolean {
  if (flags.includes('i')) return false
  try {
    const scanner = new PatternScanner(pattern)
    return scanner.disjunction() <= MAX_REPLICATION && scanner.atEnd()
  } catch (error) {
    if (error instanceof NotLinear) return false
    throw error
  }
}

/**
 * Measures the largest product of repetition counts along any nesting of
 * quantifiers, as V8's linear engine counts them.
 */
class PatternScanner extends PatternReader {
  /** Alternatives up to the end of the pattern or of the enclosing group. */
  disjunction(): number {
    let largest = 1
    while (!this.atEnd() && this.peek() !== ')') {
      if (this.peek() === '|') {
        this.skip()
        continue
      }
      largest = Math.max(largest, this.term())
    }
    return largest
  }

  /** One atom with its quantifier, if any. */
  private term(): number {
    const inner = this.atom()
    const quantifier = this.quantifier()
    if (quantifier === null) return inner
    const { min, max } = quantifier
    if (min > MAX_REPLICATION || (max !== Infinity && max > MAX_REPLICATION)) throw new NotLinear()
    if (this.peek() === '?') throw new NotLinear() // lazy
    const local = max === Infinity ? min + 1 : max
    return local * inner
  }

  private atom(): number {
    const kind = this.openAtom()
    if (kind === 'backreference' || kind === 'lookaround') throw new NotLinear()
    if (kind === 'single') return 1
    const inner = this.disjunction()
    this.closeGroup()
    return inner
  }
}
