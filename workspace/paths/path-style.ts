// How the host's file system writes paths. On Windows both "\" and "/" separate
// folders; everywhere else only "/" does, and "\" is an ordinary character that
// a file's name may hold.

export type PathStyle = 'posix' | 'windows'

/** The host's style. The page runs on the host's own machine, so its platform tells. */
export function hostPathStyle(): PathStyle {
  const agent = globalThis.navigator?.userAgent ?? ''
  return /\bWindows\b/.test(agent) ? 'windows' : 'posix'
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
 * The path sent to the host: runs of "/" become one "/", except that a leading
 * "//" (a network share such as //server/share) stays as it is.
 */
export function reduceSlashRuns(fullPath: string): string {
  if (!fullPath.includes('//')) return fullPath
  const share = /^\/{2,}/.exec(fullPath)
  const rest = share ? fullPath.slice(share[0].length) : fullPath
  return (share ? '//' : '') + rest.replace(/\/{2,}/g, '/')
}
