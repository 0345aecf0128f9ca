// What a new name may be. The host refuses a name that would leave the file's
// folder and holds the last word; the page checks the same before sending, so
// the preview can mark such rows and they are never sent.

import type { PathStyle } from './path-style'

/** The longest name a component may have, in UTF-8 bytes, on the common file systems. */
export const MAX_NAME_BYTES = 255

/**
 * The length of a text in bytes on disk: UTF-8, except that a lone U+DC80-U+DCFF is the one raw
 * byte it stands for in a name that is not UTF-8 (see engine/carried-text.ts); any other lone
 * surrogate counts as the three bytes of U+FFFD.
 */
function utf8Length(text: string): number {
  let bytes = 0
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i)
    if (unit < 0x80) bytes += 1
    else if (unit < 0x800) bytes += 2
    else if (unit >= 0xdc80 && unit <= 0xdcff) bytes += 1
    else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1)
      if (next >= 0xdc00 && next <= 0xdfff) {
        bytes += 4
        i++
      } else bytes += 3
    } else bytes += 3
  }
  return bytes
}

/**
 * Whether the text holds a lone surrogate that stands for no byte: on Linux and macOS only
 * U+DC80-U+DCFF may stand alone (each is a raw byte of a name that is not UTF-8); any other,
 * such as half of an emoji that a rule cut, names nothing on disk.
 */
function holdsStraySurrogate(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i)
    if (unit < 0xd800 || unit > 0xdfff) continue
    const next = text.charCodeAt(i + 1)
    if (unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) i++
    else if (unit < 0xdc80 || unit > 0xdcff) return true
  }
  return false
}

const SURROGATE = /[\uD800-\uDFFF]/

/** A name's components, split at the style's separators. */
function componentsOf(name: string, style: PathStyle): string[] {
  return name.split(style === 'windows' ? /[\\/]/ : '/')
}

// Windows drops trailing dots and spaces from a component, so ".. " climbs as
// ".." does.
function climbs(component: string, style: PathStyle): boolean {
  if (style === 'posix') return component === '..'
  return /^[. ]*$/.test(component) && component.split('.').length > 2
}

/** Whether `name`, below a folder, addresses something outside that folder. */
export function leavesFolder(name: string, style: PathStyle): boolean {
  if (style === 'windows' && /^([A-Za-z]:|[\\/]{2})/.test(name)) return true
  if (name.startsWith('/') || (style === 'windows' && name.startsWith('\\'))) return true
  return componentsOf(name, style).some((component) => climbs(component, style))
}

// A UTF-16 unit takes at most three bytes in UTF-8, so a name this short always fits.
const SURELY_SHORT_ENOUGH = Math.floor(MAX_NAME_BYTES / 3)

/** A plain name of a plain length: nothing to check further (the common case, kept fast). */
function isPlainName(name: string, style: PathStyle): boolean {
  return (
    name.length <= SURELY_SHORT_ENOUGH &&
    name !== '' &&
    name !== '.' &&
    name !== '..' &&
    !name.includes('/') &&
    !name.includes('\0') &&
    !SURROGATE.test(name) &&
    !(style === 'windows' && (name.includes('\\') || name.includes(':')))
  )
}

/** Why `name` cannot be given to a file, in the words the table shows; null when it can. */
export function newNameProblem(name: string, style: PathStyle): string | null {
  if (isPlainName(name, style)) return null
  if (name === '') return '新名称为空'
  if (name === '.' || name === '..') return `新名称不能是“${name}”`
  if (name.includes('\0')) return '新名称不能包含空字符'
  if (style === 'posix' && holdsStraySurrogate(name)) return '新名称含有不成对的代理字符'
  if (leavesFolder(name, style)) return '新名称不能离开文件所在的文件夹'
  const components = componentsOf(name, style)
  // A UTF-16 unit takes at least one byte: a name longer in units (a script may
  // return megabytes) is too long without counting its bytes.
  const tooLong = (component: string) =>
    component.length > MAX_NAME_BYTES || utf8Length(component) > MAX_NAME_BYTES
  if (components.some(tooLong)) {
    return `新名称超过 ${MAX_NAME_BYTES} 字节`
  }
  if (components[components.length - 1] === '') return '新名称不能以分隔符结尾'
  return null
}

/** The sub-folder a name moves its file into ("sub/x.txt" gives "sub"), or null. */
export function subFolderOf(name: string, style: PathStyle): string | null {
  if (!name.includes('/') && !(style === 'windows' && name.includes('\\'))) return null
  const components = componentsOf(name, style)
  return components.length > 1 ? components.slice(0, -1).join('/') : null
}
