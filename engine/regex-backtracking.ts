// How much a pattern can backtrack, for the patterns that V8's linear-time
// engine cannot take over (those with the "i" flag, lazy quantifiers or
// lookarounds). A pattern that repeats only single characters and fixed
// strings (never a group that holds a quantifier or an alternation, such as
// (a+)+ or (a|a)*) and has no backreference tries at most about n^(q+1) * A
// paths on a name of n characters, where q counts its repeating quantifiers
// and A is the product of its alternatives. Such a pattern runs in the page's
// own engine when that bound is small for the name at hand; any other runs in
// the sandbox, where it can be interrupted.

/** Paths a pattern may try on one name in the page's own engine (a few milliseconds at most). */
const PATH_BUDGET = 1e7

/** The shape of a pattern's worst case, or null when it can backtrack without bound. */
export interface BacktrackingBound {
  /** Quantifiers that repeat more than once. */
  readonly repeats: number
  /** The product of the numbers of alternatives. */
  readonly alternatives: number
}

/** Whether a name this long stays within the budget under the bound. */
export function fitsBudget(bound: BacktrackingBound, nameLength: number): boolean {
  const n = Math.max(nameLength, 2)
  return Math.pow(n, bound.repeats + 1) * bound.alternatives <= PATH_BUDGET
}

import { PatternReader } from './pattern-reader'

class Unbounded extends Error {}

/** Measures a valid pattern (compile it first); null when it can backtrack without bound. */
export function backtrackingBound(pattern: string): BacktrackingBound | null {
  try {
    const scanner = new Scanner(pattern)
    const shape = scanner.disjunction()
    if (!scanner.atEnd()) return null
    return { repeats: shape.repeats, alternatives: shape.alternatives }
  } catch (error) {
    if (error instanceof Unbounded) return null
    throw error
  }
}

interface Shape {
  repeats: number
  alternatives: number
  /** Whether the part can match in more than one way by itself. */
  ambiguous: boolean
}

const SINGLE: Shape = { repeats: 0, alternatives: 1, ambiguous: false }

class Scanner extends PatternReader {
  disjunction(): Shape {
    const branches: Shape[] = [this.sequence()]
    while (this.peek() === '|') {
      this.skip()
      branches.push(this.sequence())
    }
    if (branches.length === 1) return branches[0] as Shape
    return {
      repeats: branches.reduce((sum, b) => sum + b.repeats, 0),
      alternatives: branches.reduce((sum, b) => sum + b.alternatives, 0),
      ambiguous: true,
    }
  }

  private sequence(): Shape {
    const shape = { ...SINGLE }
    while (!this.atEnd() && this.peek() !== '|' && this.peek() !== ')') {
      const term = this.term()
      shape.repeats += term.repeats
      shape.alternatives *= term.alternatives
      shape.ambiguous ||= term.ambiguous
    }
    return shape
  }

  private term(): Shape {
    const inner = this.atom()
    const quantifier = this.quantifier()
    if (quantifier === null) return inner
    if (this.peek() === '?') this.skip() // lazy: the same paths in another order
    if (quantifier.min === quantifier.max) {
      // A fixed count leaves no choice of its own.
      const k = quantifier.max
      return {
        repeats: inner.repeats * k,
        alternatives: Math.pow(inner.alternatives, k),
        ambiguous: inner.ambiguous && k > 0,
      }
    }
    if (quantifier.max <= 1) return { ...inner, ambiguous: true }
    // Repeating something that can match in several ways multiplies the ways at each repetition.
    if (inner.ambiguous) throw new Unbounded()
    return { repeats: inner.repeats + 1, alternatives: inner.alternatives, ambiguous: true }
  }

  private atom(): Shape {
    const kind = this.openAtom()
    if (kind === 'backreference') throw new Unbounded()
    if (kind === 'single') return SINGLE
    const inner = this.disjunction()
    this.closeGroup()
    return inner
  }
}
