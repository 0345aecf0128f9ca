// Folders of test files, each file holding its own relative path, so that
// where every file went can be read off the disk.
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'

/** The folder `name` below `root` with `files` (relative paths, sub-folders made as needed). */
export function folderWith(root, name, files) {
  const folder = join(root, name)
  mkdirSync(folder, { recursive: true })
  for (const file of files) {
    mkdirSync(join(folder, file, '..'), { recursive: true })
    writeFileSync(join(folder, file), file)
  }
  return folder
}
