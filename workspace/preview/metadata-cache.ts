// The metadata the host read for the listed files, kept by each file's identity
// with the size and modification time it had then: a file that changed since
// is read again, one that did not is never read twice. The preview only reads
// when the rules' template needs metadata.

import type { MediaMetadata } from '@engine/index'
import { fileKey, reduceSlashRuns } from '../paths/path-style'
import type { FileEntry } from '../types'

/** Reads the files at these full paths: one answer per path, in order; null for a file with none. */
export type ReadMetadata = (paths: readonly string[]) => Promise<(MediaMetadata | null)[]>

/** How many paths one call to the host carries. */
export const METADATA_GROUP_SIZE = 512

/**
 * How many calls are in flight at once: the host reads the next group while
 * the window's thread hands over an answer and draws the progress.
 */
export const METADATA_CALLS_IN_FLIGHT = 3

interface Kept {
  size: number
  lastModified: number
  metadata: MediaMetadata | null
}

export class MetadataCache {
  private kept = new Map<string, Kept>()

  /** The metadata read for the file as it is now; undefined when it must be read. */
  get(entry: FileEntry): MediaMetadata | null | undefined {
    const kept = this.kept.get(fileKey(entry))
    if (kept === undefined) return undefined
    if (kept.size !== entry.size || kept.lastModified !== entry.lastModified) return undefined
    return kept.metadata
  }

  set(entry: FileEntry, metadata: MediaMetadata | null): void {
    this.kept.set(fileKey(entry), { size: entry.size, lastModified: entry.lastModified, metadata })
  }

  /** Forgets the files that are no longer listed. */
  keepOnly(files: readonly FileEntry[]): void {
    if (this.kept.size === 0) return
    const listed = new Set(files.map((entry) => fileKey(entry)))
    for (const key of this.kept.keys()) if (!listed.has(key)) this.kept.delete(key)
  }

  /** The calls under way, by the files they read: a later pass waits for them instead of asking again. */
  private inFlight = new Map<string, Promise<void>>()

  /**
   * Reads, in groups with several calls in flight, the files whose metadata is
   * not kept, and waits for those that an earlier pass is reading. Tells
   * `onProgress` how many of `entries` are known as the answers come; starts
   * no new call, and gives up (false), once `stillWanted` says no.
   */
  async readMissing(
    entries: readonly FileEntry[],
    read: ReadMetadata,
    stillWanted: () => boolean,
    onProgress: (known: number) => void,
  ): Promise<boolean> {
    // A file read under way while it changed is still unknown afterwards: one more round reads it.
    for (;;) {
      const unknown: FileEntry[] = []
      const awaited = new Map<Promise<void>, number>()
      for (const entry of entries) {
        if (this.get(entry) !== undefined) continue
        const reading = this.inFlight.get(fileKey(entry))
        if (reading === undefined) unknown.push(entry)
        else awaited.set(reading, (awaited.get(reading) ?? 0) + 1)
      }
      if (unknown.length === 0 && awaited.size === 0) break
      let known = entries.length - unknown.length
      for (const count of awaited.values()) known -= count
      onProgress(known)

      let abandoned = false
      const learnt = (count: number) => {
        known += count
        if (!stillWanted()) abandoned = true
        else onProgress(known)
      }
      let next = 0
      const readGroups = async () => {
        while (!abandoned && next < unknown.length) {
          const group = unknown.slice(next, (next += METADATA_GROUP_SIZE))
          await this.readGroup(group, read)
          learnt(group.length)
        }
      }
      const waits = [...awaited].map(([reading, count]) => reading.then(() => learnt(count)))
      const callers = Array.from({ length: METADATA_CALLS_IN_FLIGHT }, readGroups)
      await Promise.all([...callers, ...waits])
      if (abandoned || !stillWanted()) return false
    }
    onProgress(entries.length)
    return true
  }

  private async readGroup(group: readonly FileEntry[], read: ReadMetadata): Promise<void> {
    const keys = group.map((entry) => fileKey(entry))
    const reading = (async () => {
      const readings = await read(
        group.map((entry) => reduceSlashRuns(`${entry.path}/${entry.name}`)),
      )
      group.forEach((entry, i) => this.set(entry, readings[i] ?? null))
    })()
    for (const key of keys) this.inFlight.set(key, reading)
    try {
      await reading
    } finally {
      for (const key of keys) if (this.inFlight.get(key) === reading) this.inFlight.delete(key)
    }
  }
}
