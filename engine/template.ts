// The naming template: literal text with placeholders such as <name>, <ext:upper>, <###:0>,
// <date.modify:YYYYMMDD>, <uuid:8>, and the file's metadata: <date.taken:YYYYMMDD|modify>,
// <artist:|未知艺人>, <track:2>, <duration:mm-ss>.

import {
  compileDatePattern,
  DatePatternError,
  type DatePattern,
  type DateReading,
} from './date-pattern'
import { getFileNameParts } from './file-name'
import {
  cleanMetadataText,
  takenInstant,
  type CleanedValue,
  type MediaMetadata,
  type MetadataField,
  type NameSystem,
} from './metadata'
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
  /** What the file's metadata says, when it was read. */
  metadata?: MediaMetadata | null
}

type LetterCase = 'upper' | 'lower' | null

type CompiledPattern = DatePattern | DatePatternError

/** What a metadata placeholder writes when the file lacks its value: text, or the modification time. */
type Fallback = { text: string } | { modifyPattern: CompiledPattern } | null

type TextField = 'make' | 'model' | 'artist' | 'album' | 'title' | 'genre' | 'year'

type Placeholder =
  | { kind: 'name'; letterCase: LetterCase }
  | { kind: 'ext'; letterCase: LetterCase }
  | { kind: 'counter'; width: number; start: number }
  | { kind: 'date'; modify: boolean; pattern: CompiledPattern }
  | { kind: 'taken'; pattern: CompiledPattern; fallback: Fallback }
  | { kind: 'text'; field: TextField; fallback: Fallback }
  | { kind: 'size'; field: 'width' | 'height'; fallback: Fallback }
  | { kind: 'track'; width: number; fallback: Fallback }
  | { kind: 'duration'; pattern: CompiledPattern; fallback: Fallback }
  | { kind: 'uuid'; length: number; upper: boolean }

const TEXT_FIELDS: ReadonlySet<string> = new Set<TextField>([
  'make',
  'model',
  'artist',
  'album',
  'title',
  'genre',
  'year',
])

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

/** A pattern compiled now; its error is kept to be thrown when the placeholder is written. */
function compilePattern(text: string, reading: DateReading = 'local'): CompiledPattern {
  try {
    return compileDatePattern(text, reading)
  } catch (error) {
    if (!(error instanceof DatePatternError)) throw error
    return error
  }
}

/** The arguments of a metadata placeholder with the fallback cut off its last one at "|". */
function splitFallback(args: readonly string[]): { args: string[]; fallback: string | null } {
  const last = args[args.length - 1]
  const bar = last === undefined ? -1 : last.indexOf('|')
  if (bar < 0) return { args: [...args], fallback: null }
  return { args: [...args.slice(0, -1), last!.slice(0, bar)], fallback: last!.slice(bar + 1) }
}

/**
 * Whether a head is a date or time whose selector is "taken", as the date and time placeholders
 * read heads: the "#" of a counter comes first, then a head beginning with date or time, cut at ".".
 */
function isTakenHead(head: string): boolean {
  if (head.includes('#') || !(head.startsWith('date') || head.startsWith('time'))) return false
  return head.split('.')[1] === 'taken'
}

/** The placeholder of a metadata head, or null when the head is no metadata head. */
function readMetadataPlaceholder(head: string, allArgs: readonly string[]): Placeholder | null {
  const isTaken = isTakenHead(head)
  if (
    !isTaken &&
    !TEXT_FIELDS.has(head) &&
    head !== 'width' &&
    head !== 'height' &&
    head !== 'track' &&
    head !== 'duration'
  ) {
    return null
  }
  const { args, fallback: fallbackText } = splitFallback(allArgs)
  const first = args[0] === undefined || args[0] === '' ? null : args[0]
  const textFallback: Fallback = fallbackText === null ? null : { text: fallbackText }
  if (isTaken) {
    const patternText = first ?? (head.split('.')[0] === 'date' ? 'YYYY-MM-DD' : 'HH:mm:ss')
    const fallback: Fallback =
      fallbackText === 'modify' ? { modifyPattern: compilePattern(patternText) } : textFallback
    return { kind: 'taken', pattern: compilePattern(patternText, 'utc'), fallback }
  }
  if (head === 'width' || head === 'height') {
    return { kind: 'size', field: head, fallback: textFallback }
  }
  if (head === 'track') {
    const width = first === null ? 0 : readTemplateInteger(first)
    return { kind: 'track', width: width > 0 ? width : 0, fallback: textFallback }
  }
  if (head === 'duration') {
    const pattern = compilePattern(first ?? 'mm-ss', 'elapsed')
    return { kind: 'duration', pattern, fallback: textFallback }
  }
  return { kind: 'text', field: head as TextField, fallback: textFallback }
}

/** The placeholder that a content stands for, or null when it stays as written. */
function readPlaceholder(content: string): Placeholder | null {
  const [head = '', ...args] = content.split(':')
  const first = args[0]
  const metadata = readMetadataPlaceholder(head, args)
  if (metadata !== null) return metadata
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
    return { kind: 'date', modify: selector === 'modify', pattern: compilePattern(patternText) }
  }
  if (head.startsWith('uuid')) {
    const length = first === undefined || first === '' ? 32 : readTemplateInteger(first)
    return { kind: 'uuid', length, upper: args.includes('upper') }
  }
  return null
}

const CHINESE_BRACKETED = /《([^《》]*)》/g

/**
 * Whether the template holds a placeholder written in Chinese book-title marks (《name》, 《#》),
 * as a Chinese input method types them. Such text stays text (《》 are common in real names); the
 * editor points the user to the ASCII angle brackets.
 */
export function hasChineseBracketPlaceholder(template: string): boolean {
  for (const match of template.matchAll(CHINESE_BRACKETED)) {
    try {
      if (readPlaceholder(match[1]!.replace(/：/g, ':')) !== null) return true
    } catch {
      // A date pattern that does not compile is not worth the hint either way.
      return true
    }
  }
  return false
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

/** What the metadata placeholders of one file met: values it lacks (with no fallback), and text values cleaned. */
export interface MetadataNotes {
  missing: MetadataField[]
  cleaned: CleanedValue[]
}

/** One file as the placeholders read it; the base name is split off once per file. */
export interface TemplateFile {
  baseName: string
  fileExt: string
  index: number
  lastModified: number
  metadata?: MediaMetadata | null
  /** Whose file names the metadata's text must fit; Windows when not given. */
  nameSystem?: NameSystem
  /** Where the metadata placeholders report what they met, when the caller wants to know. */
  notes?: MetadataNotes | null
}

function formatWith(pattern: CompiledPattern, instant: number): string {
  if (pattern instanceof DatePatternError) throw pattern
  return pattern.format(instant)
}

/** What a placeholder writes for a value the file lacks; null when it has no fallback. */
function writeFallback(
  field: MetadataField,
  fallback: Fallback,
  file: TemplateFile,
): string | null {
  if (fallback === null) {
    const notes = file.notes
    if (notes && !notes.missing.includes(field)) notes.missing.push(field)
    return null
  }
  return 'text' in fallback ? fallback.text : formatWith(fallback.modifyPattern, file.lastModified)
}

/** A text value as it may stand in a name; empty when nothing of it may. */
function cleanedText(field: TextField, file: TemplateFile): string {
  const value = file.metadata?.[field]
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : ''
  if (typeof value !== 'string') return ''
  const cleaned = cleanMetadataText(value, file.nameSystem ?? 'windows')
  if (cleaned !== value && file.notes) {
    const known = file.notes.cleaned.some((entry) => entry.field === field)
    if (!known) file.notes.cleaned.push({ field, original: value, cleaned })
  }
  return cleaned
}

function isCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value > 0
}

/** The text of a metadata placeholder; null when the file lacks the value and there is no fallback. */
function expandMetadata(placeholder: Placeholder, file: TemplateFile): string | null {
  const metadata = file.metadata
  switch (placeholder.kind) {
    case 'taken': {
      if (placeholder.pattern instanceof DatePatternError) throw placeholder.pattern
      const instant = takenInstant(metadata?.taken)
      if (instant === null) return writeFallback('taken', placeholder.fallback, file)
      return placeholder.pattern.format(instant)
    }
    case 'text': {
      const text = cleanedText(placeholder.field, file)
      return text !== '' ? text : writeFallback(placeholder.field, placeholder.fallback, file)
    }
    case 'size': {
      const size = metadata?.[placeholder.field]
      return isCount(size)
        ? String(size)
        : writeFallback(placeholder.field, placeholder.fallback, file)
    }
    case 'track': {
      const track = metadata?.track
      if (!isCount(track)) return writeFallback('track', placeholder.fallback, file)
      return String(track).padStart(placeholder.width, '0')
    }
    case 'duration': {
      if (placeholder.pattern instanceof DatePatternError) throw placeholder.pattern
      const duration = metadata?.duration
      if (typeof duration !== 'number' || !(duration >= 0) || !Number.isFinite(duration)) {
        return writeFallback('duration', placeholder.fallback, file)
      }
      return placeholder.pattern.format(Math.round(duration))
    }
    default:
      return ''
  }
}

function expandPlaceholder(placeholder: Placeholder, file: TemplateFile): string | null {
  switch (placeholder.kind) {
    case 'name':
      return applyCase(file.baseName, placeholder.letterCase)
    case 'ext':
      return applyCase(file.fileExt, placeholder.letterCase)
    case 'counter':
      return String(file.index + placeholder.start).padStart(placeholder.width, '0')
    case 'date': {
      const instant = placeholder.modify ? file.lastModified : Date.now()
      return formatWith(placeholder.pattern, instant)
    }
    case 'uuid': {
      // slice takes a negative length as "all but the last k" and NaN as 0.
      const digits = randomUuid().replace(/-/g, '').slice(0, placeholder.length)
      return placeholder.upper ? digits.toUpperCase() : digits
    }
    default:
      return expandMetadata(placeholder, file)
  }
}

/**
 * Expands a template that has been read with parseTemplate, for a file whose base name is known.
 * Null when the file lacks a metadata value that a placeholder without fallback needs: such a
 * file gets no new name. Every placeholder is still expanded, so that `file.notes` learns of
 * every value missing.
 */
export function expandForFile(parsed: ParsedTemplate, file: TemplateFile): string | null {
  let text: string | null = ''
  for (const part of parsed) {
    const written = typeof part === 'string' ? part : expandPlaceholder(part, file)
    if (written === null) text = null
    else if (text !== null) text += written
  }
  return text
}

/** Whether a template read with parseTemplate has any placeholder of the file's metadata. */
export function parsedTemplateUsesMetadata(parsed: ParsedTemplate): boolean {
  return parsed.some((part) => typeof part !== 'string' && METADATA_KINDS.has(part.kind))
}

const METADATA_KINDS: ReadonlySet<Placeholder['kind']> = new Set<Placeholder['kind']>([
  'taken',
  'text',
  'size',
  'track',
  'duration',
])

/** Whether a naming template has any placeholder of the file's metadata. */
export function templateUsesMetadata(template: string): boolean {
  return parsedTemplateUsesMetadata(parseTemplate(template))
}

/**
 * Expands a template that has been read with parseTemplate. A metadata placeholder whose value
 * the file lacks, with no fallback, writes nothing here.
 */
export function expandParsedTemplate(parsed: ParsedTemplate, context: TemplateContext): string {
  const file: TemplateFile = {
    baseName: getFileNameParts(context.fileName).name,
    fileExt: context.fileExt,
    index: context.index,
    lastModified: context.lastModified,
    metadata: context.metadata ?? null,
  }
  let text = ''
  for (const part of parsed)
    text += typeof part === 'string' ? part : (expandPlaceholder(part, file) ?? '')
  return text
}

/**
 * Expands a naming template for one file. Throws a DatePatternError when a date or time
 * placeholder asks for a field that the formatter does not write.
 */
export function expandTemplate(template: string, context: TemplateContext): string {
  return expandParsedTemplate(parseTemplate(template), context)
}
