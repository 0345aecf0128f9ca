// How the host's file system writes paths. On Windows both "\" and "/" separate
// folders; everywhere else only "/" does, and "\" is an ordinary character that
// a file's name may hold.

export type PathStyle = 'posix' | 'windows'

let styleOfAgent: { navigator: unknown; style: PathStyle } | undefined

/** The host's style. The page runs on the host's own machine, so its platform tells. */
export function hostPathStyle(): PathStyle {
  // Asked once per file in every pass over a list, so the answer is kept for
  // the navigator it was read from: reading the agent text makes a new string
  // each time, which was the costliest call of importing or renaming a million files.
  const navigator = globalThis.navigator
  if (styleOfAgent === undefined || styleOfAgent.navigator !== navigator) {
    const agent = navigator?.userAgent ?? ''
    styleOfAgent = { navigator, style: /\bWindows\b/.test(agent) ? 'windows' : 'posix' }
  }
  return styleOfAgent.style
}

const SEPARATORS: Record<PathStyle, RegExp> = { posix: /\//, windows: /[\\/]/ }

/**
 * Splits a full path at the style's separators: the last piece is `name`, all
 * others joined with "/" are `path`. On Windows D:\a\b.txt gives D:/a and b.txt;
 * on Linux /home/back\slash.txt gives /home and back\slash.txt.
 */
export function splitFullPath(
  fullPath: string,
  style: PathStyle = hostPathStyle(),
): { path: string; name: string } {
  const pieces = fullPath.split(SEPARATORS[style])
  const name = pieces.pop() ?? ''
  return { path: pieces.join('/'), name }
}

/**
 * Where `name`, relative to the folder `path`, puts a file: a name with
 * separators addresses a sub-folder, which becomes part of the folder. The
 * name that comes back has no separator.
 */
export function locate(
  path: string,
  name: string,
  style: PathStyle = hostPathStyle(),
): { path: string; name: string } {
  const separator = SEPARATORS[style]
  if (!separator.test(name)) return { path, name }
  const pieces = name.split(separator)
  const leaf = pieces.pop() ?? ''
  return { path: reduceSlashRuns([path, ...pieces].join('/')), name: leaf }
}

/**
 * The path sent to the host: runs of "/" become one "/", except that a leading
 * "//" (a network share such as //server/share) stays as it is.
 */
export function reduceSlashRuns(fullPath: string): string {
  if (!fullPath.includes('//')) return fullPath
  const share = /^\/{2,}/.exec(fullPath)
  const rest = share ? fullPath.slice(share[0].length) : fullPath
  return (share ? '//' : '') + rest.replace(/\/{2,}/g, '/')
}

/**
 * The key of a folder in every index of files: on Windows "\\" written as "/",
 * runs of "/" read as one, and one "/" at its end.
 */
export function folderKey(path: string, style: PathStyle = hostPathStyle()): string {
  const written = style === 'windows' ? path.replace(/\\/g, '/') : path
  return reduceSlashRuns(written + '/')
}

/**
 * The one identity of a file, which the file list, imports, the selection, the
 * rename plan and the conflict check all use: its folder's key and its name.
 */
export function fileKey(
  entry: { readonly path: string; readonly name: string },
  style: PathStyle = hostPathStyle(),
): string {
  // Files come in runs of one folder: its key is kept at hand.
  if (entry.path !== lastKeyed.path || style !== lastKeyed.style) {
    lastKeyed = { path: entry.path, style, key: folderKey(entry.path, style) }
  }
  return lastKeyed.key + entry.name
}

let lastKeyed = { path: '', style: 'posix' as PathStyle, key: '/' }

/**
 * A name as a file system that ignores letter case compares it: each
 * character folded on its own (simple case folding), so a name keeps its length.
 */
export function foldCase(name: string): string {
  const lower = name.toLowerCase()
  if (lower.length === name.length && !lower.includes('ς')) return lower
  let folded = ''
  for (const character of name) {
    const one = character.toLowerCase()
    folded += one.length === character.length ? one : character
  }
  return folded.replace(/ς/g, 'σ')
}
