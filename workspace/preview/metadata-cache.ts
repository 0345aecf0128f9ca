// The metadata the host read for the listed files, kept by each file's identity
// with the size and modification time it had then: a file that changed since
// is read again, one that did not is never read twice. The preview only reads
// when the rules' template needs metadata.

import type { MediaMetadata } from '@engine/index'
import {
  fileKey,
  folderKey,
  hostPathStyle,
  reduceSlashRuns,
  type PathStyle,
} from '../paths/path-style'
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

/**
 * One file's reading, with the entry it was read for: entries are frozen, so
 * the same entry needs no further check, and another one of the same file
 * only the same size and modification time.
 */
interface Kept {
  entry: FileEntry
  metadata: MediaMetadata | null
}

/** The kept readings of one folder, by name: the names are the entries' own strings, so a file costs no key of its own. */
type Folder = Map<string, Kept>

export class MetadataCache {
  private readonly style: PathStyle = hostPathStyle()
  private folders = new Map<string, Folder>()
  // Files come in runs of one folder: the last one looked up is kept at hand.
  private lastPath: string | null = null
  private lastFolder: Folder | undefined

  private folderOf(path: string, create: boolean): Folder | undefined {
    if (path === this.lastPath && (this.lastFolder !== undefined || !create)) return this.lastFolder
    const key = folderKey(path, this.style)
    let folder = this.folders.get(key)
    if (folder === undefined && create) this.folders.set(key, (folder = new Map()))
    this.lastPath = path
    this.lastFolder = folder
    return folder
  }

  /** The metadata read for the file as it is now; undefined when it must be read. */
  get(entry: FileEntry): MediaMetadata | null | undefined {
    const kept = this.folderOf(entry.path, false)?.get(entry.name)
    if (kept === undefined) return undefined
    if (kept.entry === entry) return kept.metadata
    if (kept.entry.size !== entry.size || kept.entry.lastModified !== entry.lastModified) {
      return undefined
    }
    return kept.metadata
  }

  set(entry: FileEntry, metadata: MediaMetadata | null): void {
    this.folderOf(entry.path, true)!.set(entry.name, { entry, metadata })
  }

  /** Forgets the files that are no longer listed. */
  keepOnly(files: readonly FileEntry[]): void {
    if (this.folders.size === 0) return
    const before = this.folders
    this.folders = new Map()
    this.lastPath = null
    let path: string | null = null
    let folder: Folder | undefined
    for (const entry of files) {
      if (entry.path !== path) {
        path = entry.path
        folder = before.get(folderKey(path, this.style))
      }
      const kept = folder?.get(entry.name)
      if (kept !== undefined) this.folderOf(entry.path, true)!.set(entry.name, kept)
    }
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
        const reading = this.inFlight.get(fileKey(entry, this.style))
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
    const keys = group.map((entry) => fileKey(entry, this.style))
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
