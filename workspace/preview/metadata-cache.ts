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
export const METADATA_GROUP_SIZE = 256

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

  /**
   * Reads, in groups, the files whose metadata is not kept. Tells `onProgress`
   * how many of `entries` are known after each group; gives up (false) between
   * groups once `stillWanted` says no.
   */
  async readMissing(
    entries: readonly FileEntry[],
    read: ReadMetadata,
    stillWanted: () => boolean,
    onProgress: (known: number) => void,
  ): Promise<boolean> {
    const unknown = entries.filter((entry) => this.get(entry) === undefined)
    let known = entries.length - unknown.length
    for (let start = 0; start < unknown.length; start += METADATA_GROUP_SIZE) {
      onProgress(known)
      const group = unknown.slice(start, start + METADATA_GROUP_SIZE)
      const readings = await read(
        group.map((entry) => reduceSlashRuns(`${entry.path}/${entry.name}`)),
      )
      group.forEach((entry, i) => this.set(entry, readings[i] ?? null))
      known += group.length
      if (!stillWanted()) return false
    }
    onProgress(known)
    return true
  }
}
