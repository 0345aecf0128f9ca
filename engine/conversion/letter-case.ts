// 大小写: Unicode's default case mappings, the same in every locale. Only letters that have
// case change; words are split at spaces, "_", "-" and ".".

import type { LetterCase } from '../rule-set'

const WORD = /[^ _\-.]+/g
// Brackets and quotes before a word's first letter: "(live)" becomes "(Live)".
const LEADING_MARKS = /^[^\p{L}\p{N}]*/u
const CASED_LETTER = /\p{L}/u

function capitalize(word: string): string {
  const lead = LEADING_MARKS.exec(word)![0]
  const rest = word.slice(lead.length)
  const first = String.fromCodePoint(rest.codePointAt(0) ?? 0)
  if (rest === '' || !CASED_LETTER.test(first)) return lead + rest.toLowerCase()
  return lead + first.toUpperCase() + rest.slice(first.length).toLowerCase()
}

export function convertLetterCase(text: string, letterCase: LetterCase): string {
  switch (letterCase) {
    case 'lower':
      return text.toLowerCase()
    case 'upper':
      return text.toUpperCase()
    case 'titleCase':
      return text.replace(WORD, capitalize)
    case 'sentenceCase': {
      const lower = text.toLowerCase()
      // The first letter that has case.
      for (const c of lower) {
        if (c.toUpperCase() !== c) {
          const at = lower.indexOf(c)
          return lower.slice(0, at) + c.toUpperCase() + lower.slice(at + c.length)
        }
      }
      return lower
    }
  }
}
