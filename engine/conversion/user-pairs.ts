// The user's own words for a conversion: one `原词=译词` a line. They are matched before the
// dictionaries, longest first, and what they give is not converted again.

export interface UserPairs {
  /** The pairs by the first code unit of their word, longest word first. */
  readonly byFirst: ReadonlyMap<string, readonly (readonly [string, string])[]>
}

/**
 * The pairs written in `text`. A line is split at its first "="; spaces around either side are
 * dropped. Lines without "=" or with nothing before it are not pairs and are passed over; of two
 * pairs for one word the later counts.
 */
export function parseUserPairs(text: string): UserPairs {
  const pairs = new Map<string, string>()
  for (const line of text.split(/\r?\n/)) {
    const equals = line.indexOf('=')
    if (equals < 0) continue
    const word = line.slice(0, equals).trim()
    if (word === '') continue
    pairs.set(word, line.slice(equals + 1).trim())
  }
  const byFirst = new Map<string, [string, string][]>()
  for (const pair of pairs) {
    const first = pair[0][0] as string
    const list = byFirst.get(first)
    if (list) list.push(pair)
    else byFirst.set(first, [pair])
  }
  for (const list of byFirst.values()) list.sort((a, b) => b[0].length - a[0].length)
  return { byFirst }
}

/** A piece of a text: one of the user's words with what it becomes, or text between them. */
export type UserPiece = { word: string; replacement: string } | { text: string }

/** Cuts `text` into the user's words (the longest at each place, left to right) and the rest. */
export function splitByUserPairs(text: string, pairs: UserPairs): UserPiece[] {
  if (pairs.byFirst.size === 0) return [{ text }]
  const pieces: UserPiece[] = []
  let plainFrom = 0
  let i = 0
  while (i < text.length) {
    const candidates = pairs.byFirst.get(text[i] as string)
    const match = candidates?.find(([word]) => text.startsWith(word, i))
    if (match === undefined) {
      i++
      continue
    }
    if (plainFrom < i) pieces.push({ text: text.slice(plainFrom, i) })
    pieces.push({ word: match[0], replacement: match[1] })
    i += match[0].length
    plainFrom = i
  }
  if (plainFrom < text.length) pieces.push({ text: text.slice(plainFrom) })
  return pieces
}
