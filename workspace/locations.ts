// Files by where the file system finds them: a map per folder, keyed by name.
// Folders and names compare exactly, as a Linux volume compares them, with runs
// of "/" read as one and, on Windows, "\" read as "/". Two names that differ
// only in letter case stay apart; a volume that ignores case refuses such a
// clash itself. A name with separators addresses a sub-folder of its folder.

import { reduceSlashRuns, type PathStyle } from './path-style'

export class Locations<T> {
  private readonly folders = new Map<string, Map<string, T>>()
  private readonly folderKeys = new Map<string, string>()

  constructor(private readonly style: PathStyle) {}

  get(path: string, name: string): T | undefined {
    const [folder, last] = this.split(path, name)
    return this.folders.get(folder)?.get(last)
  }

  has(path: string, name: string): boolean {
    const [folder, last] = this.split(path, name)
    return this.folders.get(folder)?.has(last) ?? false
  }

  set(path: string, name: string, value: T): void {
    const [folder, last] = this.split(path, name)
    let names = this.folders.get(folder)
    if (!names) this.folders.set(folder, (names = new Map()))
    names.set(last, value)
  }

  /** The folder's key and the last component of the name. */
  private split(path: string, name: string): [string, string] {
    const cut = this.lastSeparator(name)
    if (cut < 0) return [this.folderKey(path), name]
    return [this.folderKey(path + '/' + name.slice(0, cut)), name.slice(cut + 1)]
  }

  private lastSeparator(name: string): number {
    const slash = name.lastIndexOf('/')
    return this.style === 'windows' ? Math.max(slash, name.lastIndexOf('\\')) : slash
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
