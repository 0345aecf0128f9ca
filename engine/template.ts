// The naming template: literal text with placeholders such as <name>, <ext:upper>, <###:0>,
// <date.modify:YYYYMMDD> and <uuid:8>.

import { compileDatePattern, DatePatternError, type DatePattern } from './date-pattern'
import { getFileNameParts } from './file-name'
import { randomUuid } from './random-uuid'

/** What a template is expanded from. */
export interface TemplateContext {
  /** The current name, extension included. */
  fileName: string
  /** The extension without its leading dot; empty when there is none. */
  fileExt: string
  /** The file's position in the list being computed, from 0. */
  index: number
  /** The file's modification time, in milliseconds since the epoch. */
  lastModified: number
}

type LetterCase = 'upper' | 'lower' | null

type Placeholder =
  | { kind: 'name'; letterCase: LetterCase }
  | { kind: 'ext'; letterCase: LetterCase }
  | { kind: 'counter'; width: number; start: number }
  | { kind: 'date'; modify: boolean; pattern: DatePattern | DatePatternError }
  | { kind: 'uuid'; length: number; upper: boolean }

/** A template read once: literal texts and placeholders, in order. */
export type ParsedTemplate = ReadonlyArray<string | Placeholder>

// "<", one or more characters that are not ">", then ">".
const PLACEHOLDER = /<([^>]+)>/g

/**
 * Reads an integer as the template does: leading white space, an optional sign, then decimal
 * digits, or hexadecimal ones after 0x; NaN when no digit can be read.
 */
export function readTemplateInteger(text: string): number {
  return parseInt(text)
}

function letterCase(args: readonly string[]): LetterCase {
  if (args.includes('upper')) return 'upper'
  if (args.includes('lower')) return 'lower'
  return null
}

function applyCase(text: string, letterCase: LetterCase): string {
  if (letterCase === 'upper') return text.toUpperCase()
  if (letterCase === 'lower') return text.toLowerCase()
  return text
}

/** The placeholder that a content stands for, or null when it stays as written. */
function readPlaceholder(content: string): Placeholder | null {
  const [head = '', ...args] = content.split(':')
  const first = args[0]
  if (head === 'name') return { kind: 'name', letterCase: letterCase(args) }
  if (head === 'ext') return { kind: 'ext', letterCase: letterCase(args) }
  if (head.includes('#')) {
    const width = head.split('#').length - 1
    const start = first === undefined || first === '' ? 1 : readTemplateInteger(first)
    return { kind: 'counter', width, start }
  }
  if (head.startsWith('date') || head.startsWith('time')) {
    const [kind, selector] = head.split('.')
    const source = first === undefined || first === '' ? null : first
    const patternText = source ?? (kind === 'date' ? 'YYYY-MM-DD' : 'HH:mm:ss')
    let pattern: DatePattern | DatePatternError
    try {
      pattern = compileDatePattern(patternText)
    } catch (error) {
      if (!(error instanceof DatePatternError)) throw error
      pattern = error
    }
    return { kind: 'date', modify: selector === 'modify', pattern }
  }
  if (head.startsWith('uuid')) {
    const length = first === undefined || first === '' ? 32 : readTemplateInteger(first)
    return { kind: 'uuid', length, upper: args.includes('upper') }
  }
  return null
}

/** Reads a template into literal texts and placeholders. */
export function parseTemplate(template: string): ParsedTemplate {
  const parts: Array<string | Placeholder> = []
  let literal = ''
  let last = 0
  for (const match of template.matchAll(PLACEHOLDER)) {
    const placeholder = readPlaceholder(match[1]!)
    const end = match.index + match[0].length
    if (placeholder === null) {
      literal += template.slice(last, end)
    } else {
      literal += template.slice(last, match.index)
      if (literal !== '') parts.push(literal)
      literal = ''
      parts.push(placeholder)
    }
    last = end
  }
  literal += template.slice(last)
  if (literal !== '') parts.push(literal)
  return parts
}

/** One file as the placeholders read it; the base name is split off once per file. */
interface TemplateFile {
  baseName: string
  fileExt: string
  index: number
  lastModified: number
}

function expandPlaceholder(placeholder: Placeholder, file: TemplateFile): string {
  switch (placeholder.kind) {
    case 'name':
      return applyCase(file.baseName, placeholder.letterCase)
    case 'ext':
      return applyCase(file.fileExt, placeholder.letterCase)
    case 'counter':
      return String(file.index + placeholder.start).padStart(placeholder.width, '0')
    case 'date': {
      if (placeholder.pattern instanceof DatePatternError) throw placeholder.pattern
      const instant = placeholder.modify ? file.lastModified : Date.now()
      return placeholder.pattern.format(instant)
    }
    case 'uuid': {
      // slice takes a negative length as "all but the last k" and NaN as 0.
      const digits = randomUuid().replace(/-/g, '').slice(0, placeholder.length)
      return placeholder.upper ? digits.toUpperCase() : digits
    }
  }
}

/** Expands a template that has been read with parseTemplate, for a file whose base name is known. */
export function expandForFile(parsed: ParsedTemplate, file: TemplateFile): string {
  let text = ''
  for (const part of parsed) {
    text += typeof part === 'string' ? part : expandPlaceholder(part, file)
  }
  return text
}

/** Expands a template that has been read with parseTemplate. */
export function expandParsedTemplate(parsed: ParsedTemplate, context: TemplateContext): string {
  return expandForFile(parsed, {
    baseName: getFileNameParts(context.fileName).name,
    fileExt: context.fileExt,
    index: context.index,
    lastModified: context.lastModified,
  })
}

/**
 * Expands a naming template for one file. Throws a DatePatternError when a date or time
 * placeholder asks for a field that the formatter does not write.
 */
export function expandTemplate(template: string, context: TemplateContext): string {
  return expandParsedTemplate(parseTemplate(template), context)
}
