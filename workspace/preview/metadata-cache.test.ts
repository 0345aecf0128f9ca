import { describe, expect, it } from 'vitest'
import type { MediaMetadata } from '@engine/index'
import { MetadataCache } from './metadata-cache'
import type { FileEntry } from '../types'

const entry = (path: string, name: string, size = 1, lastModified = 1): FileEntry =>
  Object.freeze({ name, path, size, lastModified })

const song = (title: string): MediaMetadata => ({ title })

describe('the metadata kept for the listed files', () => {
  it('keeps files of the same name in different folders apart, looked up in any order', () => {
    const cache = new MetadataCache()
    cache.set(entry('/a', 'x.mp3'), song('A'))
    cache.set(entry('/b', 'x.mp3'), song('B'))
    cache.set(entry('/a', 'y.mp3'), null)
    const lookups = [
      ['/b', 'x.mp3'],
      ['/a', 'x.mp3'],
      ['/a', 'y.mp3'],
      ['/c', 'x.mp3'],
      ['/b', 'x.mp3'],
    ].map(([path, name]) => cache.get(entry(path!, name!)))
    expect(lookups).toEqual([song('B'), song('A'), null, undefined, song('B')])
  })

  it.each([
    ['the same file, listed anew', entry('/a', 'x.mp3'), song('A')],
    ['its folder written with a doubled slash', entry('//a', 'x.mp3'), undefined],
    ['its folder written with a trailing run of slashes', entry('/a//', 'x.mp3'), song('A')],
    ['a changed size', entry('/a', 'x.mp3', 2), undefined],
    ['a changed modification time', entry('/a', 'x.mp3', 1, 2), undefined],
    ['another letter case', entry('/a', 'X.mp3'), undefined],
  ])('answers for %s', (_, lookedUp, expected) => {
    const cache = new MetadataCache()
    cache.set(entry('/a', 'x.mp3'), song('A'))
    expect(cache.get(lookedUp)).toEqual(expected)
  })

  it('forgets the files no longer listed and keeps the others', () => {
    const cache = new MetadataCache()
    cache.set(entry('/a', 'x.mp3'), song('A'))
    cache.set(entry('/a', 'y.mp3'), song('Y'))
    cache.set(entry('/b', 'x.mp3'), song('B'))
    cache.keepOnly([entry('/b', 'x.mp3'), entry('/a', 'y.mp3')])
    expect(cache.get(entry('/a', 'x.mp3'))).toBeUndefined()
    expect(cache.get(entry('/a', 'y.mp3'))).toEqual(song('Y'))
    expect(cache.get(entry('/b', 'x.mp3'))).toEqual(song('B'))
    // Kept again after being forgotten, as a file read anew is.
    cache.set(entry('/a', 'x.mp3'), song('A2'))
    expect(cache.get(entry('/a', 'x.mp3'))).toEqual(song('A2'))
  })
})
