// Maps and sets keyed by strings that may hold a million keys, a file's name or
// place each. A Map that grows rehashes every key it holds in one go: at half a
// million keys that is some 20 to 100 ms in which the page cannot draw, however
// finely the work around it is sliced. These keep their keys in shards chosen
// by a few characters near the end of the key (where the names of a folder
// differ: "IMG_0412.jpg", "file 7.txt"), so that each growth rehashes one
// shard. Keys alike in those characters share a shard, which is no worse than
// one Map. They are neither ordered nor iterable: nothing that uses them needs it.

const SHARDS = 64

/** The shard of a key, from its length and up to four of its characters. */
function shardOf(key: string): number {
  const n = key.length
  let hash = n
  if (n > 0) hash = hash * 31 + key.charCodeAt(n - 1) + key.charCodeAt(n >> 1) * 7
  if (n > 5) hash = hash * 31 + key.charCodeAt(n - 5) * 131 + key.charCodeAt(n - 6)
  if (n > 6) hash = hash * 31 + key.charCodeAt(n - 7)
  hash |= 0
  return (hash ^ (hash >>> 6)) & (SHARDS - 1)
}

export class LargeMap<V> {
  private readonly shards: (Map<string, V> | undefined)[] = new Array(SHARDS)
  private count = 0

  get size(): number {
    return this.count
  }

  get(key: string): V | undefined {
    return this.shards[shardOf(key)]?.get(key)
  }

  has(key: string): boolean {
    return this.shards[shardOf(key)]?.has(key) ?? false
  }

  set(key: string, value: V): this {
    const index = shardOf(key)
    let shard = this.shards[index]
    if (shard === undefined) this.shards[index] = shard = new Map()
    const before = shard.size
    shard.set(key, value)
    this.count += shard.size - before
    return this
  }

  delete(key: string): boolean {
    const deleted = this.shards[shardOf(key)]?.delete(key) ?? false
    if (deleted) this.count--
    return deleted
  }
}

export class LargeSet {
  private readonly keys = new LargeMap<true>()

  get size(): number {
    return this.keys.size
  }

  has(key: string): boolean {
    return this.keys.has(key)
  }

  add(key: string): this {
    this.keys.set(key, true)
    return this
  }

  delete(key: string): boolean {
    return this.keys.delete(key)
  }
}
