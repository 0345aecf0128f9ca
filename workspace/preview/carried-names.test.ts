// Names that are not UTF-8 reach the page with each raw byte as an escape (U+DC80 + byte - 0x80).
// Two such names that draw alike ("����") are different names; one byte is one byte long.

import { describe, expect, it } from 'vitest'
import { carriedText, shownText } from '@engine/carried-text'
import { findRowNotes } from './conflicts'
import { newNameProblem } from '../paths/name-rules'
import { fileKey, folderKey, foldCase } from '../paths/path-style'
import { compareNaturally } from '../page/name-order'
import { planRenames } from '../rename/rename-plan'
import type { FileEntry, PreviewRow } from '../types'

const bytes = (...values: number[]) => carriedText(Uint8Array.from(values))
/** "测试" and "测验" in GBK; both draw as "����". */
const TEST = bytes(0xb2, 0xe2, 0xca, 0xd4)
const QUIZ = bytes(0xb2, 0xe2, 0xd1, 0xe9)

const entry = (name: string, path = '/d'): FileEntry => ({ name, path, size: 0, lastModified: 1 })
const row = (name: string, newName: string, path = '/d'): PreviewRow => ({
  ...entry(name, path),
  newName,
})

function notesOf(rows: PreviewRow[], others: FileEntry[] = [], caseless = false): string[] {
  const notes = findRowNotes(rows, [...rows, ...others], 'posix', () => caseless)
  return rows.flatMap((r) => {
    const note = notes.get(r)
    return note && note.kind === 'conflict' ? [`${r.name}: ${note.reason}`] : []
  })
}

describe('names that are not UTF-8', () => {
  it('keep distinct keys and folded forms, byte for byte', () => {
    expect(shownText(TEST)).toBe(shownText(QUIZ))
    expect(fileKey(entry(TEST), 'posix')).not.toBe(fileKey(entry(QUIZ), 'posix'))
    expect(foldCase(`${TEST}.TXT`)).toBe(`${TEST}.txt`)
    expect(folderKey(`/d/${TEST}`, 'posix')).toBe(`/d/${TEST}/`)
  })

  it.each([
    {
      case: 'two names that draw alike',
      rows: [row('a', `${TEST}.txt`), row('b', `${QUIZ}.txt`)],
      expected: [],
    },
    {
      case: 'one byte name wanted twice',
      rows: [row('a', `${TEST}.txt`), row('b', `${TEST}.txt`)],
      expected: ['a: 另有 1 个文件也将得到这个新名称', 'b: 另有 1 个文件也将得到这个新名称'],
    },
    {
      case: 'a byte name a listed file keeps',
      rows: [row('a', `${TEST}.txt`)],
      others: [entry(`${TEST}.txt`)],
      expected: [`a: 新名称与保持原名的文件“${TEST}.txt”相同`],
    },
    {
      case: 'its UTF-8 twin, in a folder that ignores case',
      rows: [row(`${TEST}.txt`, '测试.txt')],
      others: [entry('测试.TXT')],
      caseless: true,
      expected: [`${TEST}.txt: 新名称与保持原名的文件“测试.txt”相同`],
    },
    {
      case: 'the repair of a byte name into a free name',
      rows: [row(`${TEST}.txt`, '测试.txt')],
      expected: [],
    },
  ])('conflicts: $case', ({ rows, others, caseless, expected }) => {
    expect(notesOf(rows, others, caseless)).toEqual(expected)
  })

  it.each([
    [bytes(...Array<number>(255).fill(0xb2)), null],
    [bytes(...Array<number>(256).fill(0xb2)), '新名称超过 255 字节'],
    // Escapes among characters: 84 of three bytes and three single bytes.
    ['测'.repeat(84) + bytes(0xb2, 0xe2, 0xca), null],
    ['测'.repeat(84) + bytes(0xb2, 0xe2, 0xca, 0xd4), '新名称超过 255 字节'],
  ])('a raw byte counts one byte of the name: %#', (name, problem) => {
    expect(newNameProblem(name, 'posix')).toBe(problem)
  })

  it('swapping two byte names parks one of them, as any swap does', () => {
    const plan = planRenames(
      [
        { path: '/d', oldName: TEST, newName: QUIZ },
        { path: '/d', oldName: QUIZ, newName: TEST },
      ],
      'posix',
    )
    expect(plan.map((step) => step.kind).sort()).toEqual(['park', 'rename', 'unpark'])
  })

  it('sort in one order, whatever the order they come in', () => {
    const names = [`${QUIZ}.txt`, 'b.txt', `${TEST}.txt`, '测试.txt', `a${TEST}`]
    const sorted = [...names].sort(compareNaturally)
    expect([...names].reverse().sort(compareNaturally)).toEqual(sorted)
    for (let i = 1; i < sorted.length; i++) {
      expect(compareNaturally(sorted[i - 1]!, sorted[i]!)).toBeLessThan(0)
    }
  })
})
