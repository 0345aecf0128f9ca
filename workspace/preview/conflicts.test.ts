import { describe, expect, it } from 'vitest'
import { findRowNotes } from './conflicts'
import { newNameProblem } from '../paths/name-rules'
import type { PathStyle } from '../paths/path-style'
import type { FileEntry, PreviewRow } from '../types'

const entry = (name: string, path = '/d'): FileEntry => ({ name, path, size: 0, lastModified: 1 })
const row = (name: string, newName: string, path = '/d'): PreviewRow => ({
  ...entry(name, path),
  newName,
})

/** The notes as "name: kind" for the rows that have one. */
function notesOf(
  rows: PreviewRow[],
  others: FileEntry[] = [],
  style: PathStyle = 'posix',
  caseless = false,
) {
  const notes = findRowNotes(rows, [...rows, ...others], style, () => caseless)
  return rows.flatMap((r) => {
    const note = notes.get(r)
    if (!note) return []
    return [`${r.name}: ${note.kind !== 'moves' ? note.reason : `moves to ${note.folder}`}`]
  })
}

describe('findRowNotes in a folder that ignores letter case', () => {
  it.each([
    {
      case: 'two rows getting names that differ only in case',
      rows: [row('x', 'A.txt'), row('y', 'a.txt')],
      expected: ['x: 另有 1 个文件也将得到这个新名称', 'y: 另有 1 个文件也将得到这个新名称'],
    },
    {
      case: 'a name kept by a listed file in another case',
      rows: [row('x', 'Photo.jpg')],
      others: [entry('PHOTO.JPG')],
      expected: ['x: 新名称与保持原名的文件“Photo.jpg”相同'],
    },
    { case: 'a case-only rename of a file', rows: [row('photo.JPG', 'photo.jpg')], expected: [] },
    {
      case: 'a chain through names in another case',
      rows: [row('x', 'Photo_1'), row('photo_1', 'Photo_2')],
      expected: [],
    },
    {
      case: 'Greek names with a final sigma',
      rows: [row('a', 'ΟΔΟΣ'), row('b', 'οδος')],
      expected: ['a: 另有 1 个文件也将得到这个新名称', 'b: 另有 1 个文件也将得到这个新名称'],
    },
  ])('$case', ({ rows, others, expected }) => {
    expect(notesOf(rows, others, 'posix', true)).toEqual(expected)
    // Where case counts, none of these is a conflict but the name kept in another case.
    expect(notesOf(rows, others, 'posix', false)).toEqual([])
  })
})

describe('findRowNotes', () => {
  it.each([
    { case: 'nothing changes', rows: [row('a', 'a')], expected: [] },
    { case: 'a swap', rows: [row('a', 'b'), row('b', 'a')], expected: [] },
    {
      case: 'a shift',
      rows: [row('1', '2'), row('2', '3'), row('3', '4')],
      expected: [],
    },
    {
      case: 'two rows of one folder getting one name',
      rows: [row('a', 'x'), row('b', 'x'), row('c', 'y')],
      expected: ['a: 另有 1 个文件也将得到这个新名称', 'b: 另有 1 个文件也将得到这个新名称'],
    },
    {
      case: 'one name in two folders',
      rows: [row('a', 'x', '/d'), row('a', 'x', '/e')],
      expected: [],
    },
    {
      case: 'a name that a file keeps',
      rows: [row('a', 'b'), row('b', 'b')],
      expected: ['a: 新名称与保持原名的文件“b”相同'],
    },
    {
      case: 'a chain ending at a file that keeps its name',
      rows: [row('1', '2'), row('2', '3'), row('3', '3')],
      expected: ['1: 新名称与保持原名的文件“2”相同', '2: 新名称与保持原名的文件“3”相同'],
    },
    {
      case: 'a chain ending at a conflict',
      rows: [row('1', '2'), row('2', ''), row('3', '3')],
      expected: ['1: 新名称与保持原名的文件“2”相同', '2: 新名称为空'],
    },
    {
      case: 'names that differ only in letter case',
      rows: [row('a', 'B'), row('b', 'A')],
      expected: [],
    },
    {
      case: 'a move into a sub-folder',
      rows: [row('a', 'sub/a')],
      expected: ['a: moves to /d/sub'],
    },
    {
      case: 'a name outside the folder',
      rows: [row('a', '../a'), row('b', '/etc/b')],
      expected: ['a: 新名称不能离开文件所在的文件夹', 'b: 新名称不能离开文件所在的文件夹'],
    },
  ])('marks $case', ({ rows, expected }) => {
    expect(notesOf(rows)).toEqual(expected)
  })

  it('marks every row of a list that its search pauses in many times', () => {
    const rows = Array.from({ length: 3000 }, (_, i) => row(`f${i}`, i < 2500 ? 'same' : `g${i}`))
    const notes = findRowNotes(rows, [...rows, entry('g2999')], 'posix')
    expect(notes.size).toBe(2501)
    expect(rows.slice(0, 2500).every((r) => notes.get(r)?.kind === 'conflict')).toBe(true)
    expect(notes.get(rows[2499] as PreviewRow)).toEqual({
      kind: 'conflict',
      reason: '另有 2499 个文件也将得到这个新名称',
    })
    expect(notes.get(rows[2999] as PreviewRow)).toEqual({
      kind: 'conflict',
      reason: '新名称与保持原名的文件“g2999”相同',
    })
  })

  it('counts a file that the filters hide as one that keeps its name', () => {
    expect(notesOf([row('a', 'hidden.txt')], [entry('hidden.txt')])).toEqual([
      'a: 新名称与保持原名的文件“hidden.txt”相同',
    ])
  })

  it('finds the folder of a file the same way whatever its path looks like', () => {
    expect(notesOf([row('a', 'x', '/d//e'), row('b', 'x', '/d/e')])).toHaveLength(2)
    expect(notesOf([row('a', 'x', 'C:\\d'), row('b', 'x', 'C:/d')], [], 'windows')).toHaveLength(2)
    expect(notesOf([row('a', 'x', 'C:\\d'), row('b', 'x', 'C:/d')], [], 'posix')).toEqual([])
  })
})

describe('newNameProblem', () => {
  it.each([
    ['', 'posix', '新名称为空'],
    ['.', 'posix', '新名称不能是“.”'],
    ['..', 'posix', '新名称不能是“..”'],
    ['a\0b', 'posix', '新名称不能包含空字符'],
    ['../x', 'posix', '新名称不能离开文件所在的文件夹'],
    ['sub/../../x', 'posix', '新名称不能离开文件所在的文件夹'],
    ['/abs/x', 'posix', '新名称不能离开文件所在的文件夹'],
    ['..\\x', 'windows', '新名称不能离开文件所在的文件夹'],
    ['.. .\\x', 'windows', '新名称不能离开文件所在的文件夹'],
    ['C:\\x', 'windows', '新名称不能离开文件所在的文件夹'],
    ['C:x', 'windows', '新名称不能离开文件所在的文件夹'],
    ['\\\\share\\x', 'windows', '新名称不能离开文件所在的文件夹'],
    ['\\x', 'windows', '新名称不能离开文件所在的文件夹'],
    ['a'.repeat(256), 'posix', '新名称超过 255 字节'],
    ['文'.repeat(86), 'posix', '新名称超过 255 字节'],
    ['sub/', 'posix', '新名称不能以分隔符结尾'],
    ['..\\x', 'posix', null],
    ['a..b', 'posix', null],
    ['..hidden', 'posix', null],
    ['sub/x', 'posix', null],
    ['文'.repeat(85), 'posix', null],
    ['😀'.repeat(63), 'posix', null],
    ['😀'.repeat(64), 'posix', '新名称超过 255 字节'],
    // Raw bytes of a name that is not UTF-8 stand alone; half of "😀" names nothing.
    ['\uDCB2\uDCE2.txt', 'posix', null],
    ['😀\uDCFF', 'posix', null],
    ['\uD83D.txt', 'posix', '新名称含有不成对的代理字符'],
    ['\uDE00.txt', 'posix', '新名称含有不成对的代理字符'],
    ['\uDE00.txt', 'windows', null],
  ] as const)('%j on %s: %s', (name, style, problem) => {
    expect(newNameProblem(name, style)).toBe(problem)
  })
})
