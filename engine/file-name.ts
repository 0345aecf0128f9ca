/** A file name cut into its base name and its extension. */
export interface FileNameParts {
  /** Everything before the last "."; the whole name when it has no ".". */
  name: string
  /** The last "." and everything after it; empty when the name has no ".". */
  extension: string
}

/**
 * Splits a name at its last ".": a.tar.gz gives a.tar and .gz, README gives README and
 * nothing, .profile gives nothing and .profile, a. gives a and a lone dot.
 */
export function getFileNameParts(name: string): FileNameParts {
  const dot = name.lastIndexOf('.')
  if (dot < 0) return { name, extension: '' }
  return { name: name.slice(0, dot), extension: name.slice(dot) }
}
