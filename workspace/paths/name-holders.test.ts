import { describe, expect, it } from 'vitest'
import { findNameHolders, type NameMove } from './name-holders'
import type { PathStyle } from './path-style'

const move = (oldName: string, newName: string, path = '/d'): NameMove => ({
  path,
  oldName,
  newName,
})

describe('findNameHolders', () => {
  it.each<{
    case: string
    moves: NameMove[]
    holders: number[]
    style?: PathStyle
    /** Every folder ignores case, or only the one of this key. */
    caseless?: boolean | string
  }>([
    {
      case: 'no new name is an old name',
      moves: [move('a', 'x'), move('b', 'y')],
      holders: [-1, -1],
    },
    { case: 'a shift', moves: [move('1', '2'), move('2', '3')], holders: [1, -1] },
    { case: 'a swap', moves: [move('a', 'b'), move('b', 'a')], holders: [1, 0] },
    {
      case: 'the same name in another folder is not held',
      moves: [move('a', 'b', '/d'), move('b', 'c', '/e')],
      holders: [-1, -1],
    },
    {
      case: 'a move into a sub-folder waits for the file there',
      moves: [move('a', 'sub/b'), move('b', 'c', '/d/sub')],
      holders: [1, -1],
    },
    {
      case: 'of two moves of one file, the first holds',
      moves: [move('x', 'a'), move('a', 'b'), move('a', 'c')],
      holders: [1, -1, -1],
    },
    {
      case: 'names differing in case, where case counts',
      moves: [move('x', 'Photo'), move('photo', 'y')],
      holders: [-1, -1],
    },
    {
      case: 'names differing in case, where case is ignored',
      moves: [move('x', 'Photo'), move('photo', 'y')],
      holders: [1, -1],
      caseless: true,
    },
    {
      case: 'names differing in case, in the one folder of the batch that ignores case',
      moves: [move('a', 'b'), move('x', 'Photo', '/card'), move('photo', 'y', '/card')],
      holders: [-1, 2, -1],
      caseless: '/card/',
    },
    {
      case: 'names differing in case, beside a folder that ignores case',
      moves: [move('x', 'Photo'), move('photo', 'y'), move('a', 'b', '/card')],
      holders: [-1, -1, -1],
      caseless: '/card/',
    },
    {
      case: 'a case-only rename holds nothing of its own',
      moves: [move('photo.JPG', 'photo.jpg')],
      holders: [-1],
      caseless: true,
    },
    {
      case: 'backslashes are separators on Windows',
      moves: [move('a', 'sub\\b', 'C:/d'), move('b', 'c', 'C:\\d\\sub')],
      holders: [1, -1],
      style: 'windows',
    },
  ])('$case', ({ moves, holders, style = 'posix', caseless = false }) => {
    const ignoresCase = (key: string) =>
      typeof caseless === 'string' ? key === caseless : caseless
    expect([...findNameHolders(moves, style, ignoresCase)]).toEqual(holders)
  })
})
