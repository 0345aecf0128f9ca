// Files by where the file system finds them: a map per folder, keyed by name.
// Folders compare with runs of "/" read as one and, on Windows, "\" read as
// "/". Names compare exactly, as a Linux volume compares them, except in the
// folders whose file system ignores letter case, where they compare by their
// case-folded form. A name with separators addresses a sub-folder of its folder.
//
// Lookups come in runs of one folder (a preview lists a folder's files
// together), so the last folder's map is kept at hand.

import { LargeMap } from './large-maps'
import { folderKey, foldCase, type PathStyle } from './path-style'

/** Tells, by a folder's key, whether its file system ignores letter case. */
export type IgnoresCase = (folderKey: string) => boolean

export class Locations<T> {
  private readonly folders = new Map<string, LargeMap<T>>()
  private readonly folderKeys = new Map<string, string>()
  private lastPath: string | undefined
  private lastNames: LargeMap<T> | undefined
  private lastCaseless = false
  private readonly caselessKeys = new Set<LargeMap<T>>()

  constructor(
    private readonly style: PathStyle,
    private readonly ignoresCase: IgnoresCase = () => false,
  ) {}

  get(path: string, name: string): T | undefined {
    if (this.hasSeparator(name)) {
      const names = this.deep(path, name, false)
      return names?.get(this.nameKey(names, this.last(name)))
    }
    const names = this.namesIn(path, false)
    return names?.get(this.lastCaseless ? foldCase(name) : name)
  }

  has(path: string, name: string): boolean {
    return this.get(path, name) !== undefined
  }

  /** Sets the value at a name; answers false when the name had one already (now replaced). */
  set(path: string, name: string, value: T): boolean {
    const names = this.hasSeparator(name)
      ? (this.deep(path, name, true) as LargeMap<T>)
      : (this.namesIn(path, true) as LargeMap<T>)
    const key = this.nameKey(names, this.hasSeparator(name) ? this.last(name) : name)
    const size = names.size
    names.set(key, value)
    return names.size > size
  }

  private nameKey(names: LargeMap<T>, name: string): string {
    return this.caselessKeys.has(names) ? foldCase(name) : name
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
    return this.mapOf(this.folderKey(folder), create)
  }

  private namesIn(path: string, create: boolean): LargeMap<T> | undefined {
    if (path === this.lastPath && this.lastNames) return this.lastNames
    const names = this.mapOf(this.folderKey(path), create)
    if (names) {
      this.lastPath = path
      this.lastNames = names
      this.lastCaseless = this.caselessKeys.has(names)
    }
    return names
  }

  private mapOf(key: string, create: boolean): LargeMap<T> | undefined {
    let names = this.folders.get(key)
    if (!names && create) {
      this.folders.set(key, (names = new LargeMap()))
      if (this.ignoresCase(key)) this.caselessKeys.add(names)
    }
    return names
  }

  private folderKey(path: string): string {
    let key = this.folderKeys.get(path)
    if (key === undefined) {
      key = folderKey(path, this.style)
      this.folderKeys.set(path, key)
    }
    return key
  }
}
