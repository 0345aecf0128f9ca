// Files by where the file system finds them: a map per folder, keyed by name.
// Folders and names compare exactly, as a Linux volume compares them, with runs
// of "/" read as one and, on Windows, "\" read as "/". Two names that differ
// only in letter case stay apart; a volume that ignores case refuses such a
// clash itself. A name with separators addresses a sub-folder of its folder.
//
// Lookups come in runs of one folder (a preview lists a folder's files
// together), so the last folder's map is kept at hand.

import { reduceSlashRuns, type PathStyle } from './path-style'

export class Locations<T> {
  private readonly folders = new Map<string, Map<string, T>>()
  private readonly folderKeys = new Map<string, string>()
  private lastPath: string | undefined
  private lastNames: Map<string, T> | undefined

  constructor(private readonly style: PathStyle) {}

  get(path: string, name: string): T | undefined {
    if (this.hasSeparator(name)) return this.deep(path, name, false)?.names.get(this.last(name))
    return this.namesIn(path, false)?.get(name)
  }

  has(path: string, name: string): boolean {
    return this.get(path, name) !== undefined
  }

  /** Sets the value at a name; answers false when the name had one already (now replaced). */
  set(path: string, name: string, value: T): boolean {
    const names = this.hasSeparator(name)
      ? (this.deep(path, name, true) as { names: Map<string, T> }).names
      : (this.namesIn(path, true) as Map<string, T>)
    const key = this.hasSeparator(name) ? this.last(name) : name
    const size = names.size
    names.set(key, value)
    return names.size > size
  }

  private hasSeparator(name: string): boolean {
    return name.includes('/') || (this.style === 'windows' && name.includes('\\'))
  }

  private lastSeparator(name: string): number {
    const slash = name.lastIndexOf('/')
    return this.style === 'windows' ? Math.max(slash, name.lastIndexOf('\\')) : slash
  }

  private last(name: string): string {
    return name.slice(this.lastSeparator(name) + 1)
  }

  /** The map of the sub-folder that a name with separators addresses. */
  private deep(path: string, name: string, create: boolean) {
    const folder = path + '/' + name.slice(0, this.lastSeparator(name))
    const names = this.mapOf(this.folderKey(folder), create)
    return names ? { names } : undefined
  }

  private namesIn(path: string, create: boolean): Map<string, T> | undefined {
    if (path === this.lastPath && this.lastNames) return this.lastNames
    const names = this.mapOf(this.folderKey(path), create)
    if (names) {
      this.lastPath = path
      this.lastNames = names
    }
    return names
  }

  private mapOf(key: string, create: boolean): Map<string, T> | undefined {
    let names = this.folders.get(key)
    if (!names && create) this.folders.set(key, (names = new Map()))
    return names
  }

  private folderKey(path: string): string {
    let key = this.folderKeys.get(path)
    if (key === undefined) {
      const written = this.style === 'windows' ? path.replace(/\\/g, '/') : path
      key = reduceSlashRuns(written + '/')
      this.folderKeys.set(path, key)
    }
    return key
  }
}
