// Which patterns the web view's linear-time regular-expression engine can take over.
//
// The host starts the web view with V8's --enable-experimental-regexp-engine-on-excessive-backtracks:
// a pattern that backtracks too much is then run again by V8's linear-time engine. That engine
// takes only part of the language, and V8 falls back to it only for patterns it could run from
// the start. This check accepts a conservative subset of those: no backreferences, no
// lookarounds, no lazy quantifiers, no case folding, and bounded repetition that V8 would not
// need to copy more than 16 times. Any other pattern is run where it can be interrupted instead.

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
 * Reads a valid pattern (without the Unicode flag) and measures the largest product of
 * repetition counts along any nesting of quantifiers, as V8's linear engine counts them.
 */
class PatternScanner {
  private i = 0

  constructor(private readonly pattern: string) {}

  atEnd(): boolean {
    return this.i >= this.pattern.length
  }

  private peek(offset = 0): string {
    return this.pattern.charAt(this.i + offset)
  }

  /** Alternatives up to the end of the pattern or of the enclosing group. */
  disjunction(): number {
    let largest = 1
    while (!this.atEnd() && this.peek() !== ')') {
      if (this.peek() === '|') {
        this.i++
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
    const c = this.peek()
    if (c === '\\') {
      const next = this.peek(1)
      // \1 to \9 and \k<name> are (or may be) backreferences.
      if ((next >= '1' && next <= '9') || next === 'k') throw new NotLinear()
      this.i += 2
      return 1
    }
    if (c === '[') {
      this.skipClass()
      return 1
    }
    if (c === '(') {
      this.i++
      if (this.peek() === '?') {
        const kind = this.peek(1)
        if (kind === ':') this.i += 2
        else if (kind === '<' && this.peek(2) !== '=' && this.peek(2) !== '!') {
          const close = this.pattern.indexOf('>', this.i)
          this.i = close + 1
        } else throw new NotLinear() // lookahead or lookbehind
      }
      const inner = this.disjunction()
      this.i++ // ")"
      return inner
    }
    this.i++
    return 1
  }

  private skipClass(): void {
    this.i++ // "["
    while (!this.atEnd() && this.peek() !== ']') {
      this.i += this.peek() === '\\' ? 2 : 1
    }
    this.i++ // "]"
  }

  private quantifier(): { min: number; max: number } | null {
    const c = this.peek()
    if (c === '*') return this.take(1, 0, Infinity)
    if (c === '+') return this.take(1, 1, Infinity)
    if (c === '?') return this.take(1, 0, 1)
    if (c !== '{') return null
    // Without the Unicode flag a brace that does not make a quantifier is a literal.
    const braced = /^\{(\d+)(,(\d*))?\}/.exec(this.pattern.slice(this.i))
    if (braced === null) return null
    const min = Number(braced[1])
    const max = braced[2] === undefined ? min : braced[3] === '' ? Infinity : Number(braced[3])
    return this.take(braced[0].length, min, max)
  }

  private take(length: number, min: number, max: number): { min: number; max: number } {
    this.i += length
    return { min, max }
  }
}
