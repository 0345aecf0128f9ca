// Reads a regular expression's pattern (valid, without the Unicode flag) piece
// by piece, for the checks that decide where a pattern may run.

export interface Quantifier {
  min: number
  max: number
}

/** What an atom is, as far as the checks care. */
export type AtomKind = 'single' | 'backreference' | 'group' | 'lookaround'

export class PatternReader {
  protected i = 0

  constructor(protected readonly pattern: string) {}

  atEnd(): boolean {
    return this.i >= this.pattern.length
  }

  protected peek(offset = 0): string {
    return this.pattern.charAt(this.i + offset)
  }

  protected skip(count = 1): void {
    this.i += count
  }

  /**
   * Reads the start of an atom: a character, an escape or a class whole, or
   * the opening of a group (the caller reads its inside and then calls
   * closeGroup).
   */
  protected openAtom(): AtomKind {
    const c = this.peek()
    if (c === '\\') {
      const next = this.peek(1)
      // \1 to \9 and \k<name> are (or may be) backreferences.
      if ((next >= '1' && next <= '9') || next === 'k') return 'backreference'
      this.i += 2
      return 'single'
    }
    if (c === '[') {
      this.skipClass()
      return 'single'
    }
    if (c !== '(') {
      this.i++
      return 'single'
    }
    this.i++
    if (this.peek() !== '?') return 'group'
    const kind = this.peek(1)
    if (kind === ':') {
      this.i += 2
      return 'group'
    }
    if (kind === '<' && this.peek(2) !== '=' && this.peek(2) !== '!') {
      this.i = this.pattern.indexOf('>', this.i) + 1 // a named group
      return 'group'
    }
    this.i += kind === '<' ? 3 : 2 // (?= (?! (?<= (?<!
    return 'lookaround'
  }

  protected closeGroup(): void {
    this.i++ // ")"
  }

  private skipClass(): void {
    this.i++ // "["
    while (!this.atEnd() && this.peek() !== ']') {
      this.i += this.peek() === '\\' ? 2 : 1
    }
    this.i++ // "]"
  }

  /** The quantifier after an atom, if any; a lazy mark after it is left to read. */
  protected quantifier(): Quantifier | null {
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

  private take(length: number, min: number, max: number): Quantifier {
    this.i += length
    return { min, max }
  }
}
