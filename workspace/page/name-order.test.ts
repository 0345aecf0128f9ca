import { describe, expect, it } from 'vitest'
import { sortRows, type SortOrder } from './file-table'
import type { PreviewRow } from '../types'

const rows = (names: string[]): PreviewRow[] =>
  names.map((name) => ({ name, newName: name, path: '/p', size: 0, lastModified: 0 }))

const sorted = (names: string[], natural: boolean, order: SortOrder = 'ascending') =>
  sortRows(rows(names), { prop: 'name', order, natural }).map((row) => row.name)

describe('sorting by name', () => {
  it.each([
    {
      names: ['第10集.mp4', '第2集.mp4', '第1集.mp4', '第12集.mp4'],
      natural: ['第1集.mp4', '第2集.mp4', '第10集.mp4', '第12集.mp4'],
      codeUnits: ['第10集.mp4', '第12集.mp4', '第1集.mp4', '第2集.mp4'],
    },
    {
      names: ['file10', 'file2', 'file1'],
      natural: ['file1', 'file2', 'file10'],
      codeUnits: ['file1', 'file10', 'file2'],
    },
    {
      // By reading (a, bei, chong), not by code point (重 U+91CD before 阿 U+963F).
      names: ['重庆.jpg', '阿里.jpg', '北京.jpg'],
      natural: ['阿里.jpg', '北京.jpg', '重庆.jpg'],
      codeUnits: ['北京.jpg', '重庆.jpg', '阿里.jpg'],
    },
    {
      // Names the collator holds equal still come in one order, whichever came first.
      names: ['file1', 'file01'],
      natural: ['file01', 'file1'],
      codeUnits: ['file01', 'file1'],
    },
  ])('$names', ({ names, natural, codeUnits }) => {
    expect(sorted(names, true)).toEqual(natural)
    expect(sorted([...names].reverse(), true)).toEqual(natural)
    expect(sorted(names, true, 'descending')).toEqual([...natural].reverse())
    expect(sorted(names, false)).toEqual(codeUnits)
  })
})
