import { describe, expect, it } from 'vitest'
import { LargeMap, LargeSet } from './large-maps'

// Keys that share every character the shards are chosen by, keys shorter than
// those characters, the empty key, raw bytes and surrogates, and a folder's
// names in the thousands.
const KEYS = [
  '',
  'a',
  'ab',
  'abcdef',
  'x_a0000.txt',
  'y_a0000.txt',
  'file 1.txt',
  'file 10.txt',
  '测试.txt',
  '😀',
  '\udc80\udcff.txt',
  '__proto__',
  ...Array.from({ length: 5000 }, (_, i) => `/home/u/IMG_${i}.jpg`),
]

describe('LargeMap', () => {
  it('answers as a Map does through sets, replacements and deletions', () => {
    const large = new LargeMap<number>()
    const plain = new Map<string, number>()
    KEYS.forEach((key, i) => {
      large.set(key, i)
      plain.set(key, i)
    })
    // Replaced, deleted, deleted twice, and never there.
    for (const key of KEYS.filter((_, i) => i % 3 === 0)) {
      large.set(key, -1)
      plain.set(key, -1)
    }
    for (const key of KEYS.filter((_, i) => i % 5 === 1)) {
      expect(large.delete(key)).toBe(plain.delete(key))
      expect(large.delete(key)).toBe(false)
    }
    expect(large.size).toBe(plain.size)
    for (const key of [...KEYS, 'missing', 'file 1.tx']) {
      expect(large.get(key)).toBe(plain.get(key))
      expect(large.has(key)).toBe(plain.has(key))
    }
  })

  it('spreads a folder of numbered names over its shards', () => {
    const large = new LargeMap<number>()
    for (let i = 0; i < 64000; i++) large.set(`file ${i}.txt`, i)
    const shards = (large as unknown as { shards: (Map<string, number> | undefined)[] }).shards
    const largest = Math.max(...shards.map((shard) => shard?.size ?? 0))
    // Even spread is 1,000 a shard; one Map would hold all 64,000.
    expect(largest).toBeLessThan(4000)
  })
})

describe('LargeSet', () => {
  it('holds each key once', () => {
    const set = new LargeSet()
    for (const key of [...KEYS, ...KEYS]) set.add(key)
    expect(set.size).toBe(KEYS.length)
    expect(KEYS.every((key) => set.has(key))).toBe(true)
    expect(set.has('file 2.txt')).toBe(false)
    expect(set.delete('a')).toBe(true)
    expect(set.has('a')).toBe(false)
    expect(set.size).toBe(KEYS.length - 1)
  })
})
