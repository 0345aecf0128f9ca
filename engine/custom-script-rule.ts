// The custom script rule: the user's `rename(options)` function, run in the sandbox.

/** The six names that the script sees as constants, bound to the fields of `options`. */
const OPTION_NAMES = ['name', 'nameWithoutExt', 'extension', 'modifyTime', 'size', 'index']

/**
 * The instant that `modifyTime` holds when no modification time is passed in:
 * 2025-02-04 00:48:08 in local time.
 */
export function fallbackModifyTime(): number {
  return new Date(2025, 1, 4, 0, 48, 8).getTime()
}

/**
 * Whether the code holds nothing but comments and white space. Only this prefix scan is needed
 * to tell: everything else is left to the script engine's own parser, the one reader that
 * always knows a comment from "//" inside a string, a template or a regular expression.
 */
function isOnlyComments(code: string): boolean {
  let i = 0
  while (i < code.length) {
    if (/\s/.test(code.charAt(i))) {
      i++
    } else if (code.startsWith('//', i)) {
      const lineEnd = code.indexOf('\n', i)
      if (lineEnd < 0) return true
      i = lineEnd
    } else if (code.startsWith('/*', i)) {
      const commentEnd = code.indexOf('*/', i + 2)
      // An unclosed block comment is code, and a syntax error.
      if (commentEnd < 0) return false
      i = commentEnd + 2
    } else {
      return false
    }
  }
  return true
}

/**
 * Cleans the user's code before it is compiled: code of nothing but comments and white space
 * becomes empty, and any other code loses the white space at both ends. Comments elsewhere are
 * left for the parser, which reads them as the language defines, so "//" inside a string (an
 * address, say) or a regular expression stays what it is.
 */
export function cleanScriptCode(code: string): string {
  return isOnlyComments(code) ? '' : code.trim()
}

/**
 * The body of the strict-mode function of `options` that runs the cleaned code: it binds the
 * six constants, runs the code, then calls `rename(options)`. A throwing `rename` is reported as
 * "重命名执行错误:" and a falsy result falls back to `options.name`; running out of memory is not
 * caught there, so that it stops the pass as it does anywhere else in the code (QuickJS throws
 * null when the heap cannot even hold its error). The code stands on lines of
 * its own, so a trailing line comment cannot swallow the call, and a top-level `return` in the
 * code ends the function with its value.
 */
export function scriptFunctionBody(cleanedCode: string): string {
  return (
    '"use strict";\n' +
    `const { ${OPTION_NAMES.join(', ')} } = options;\n` +
    cleanedCode +
    '\n' +
    'try { return rename(options) || options.name }\n' +
    'catch (error) {\n' +
    '  if (error === null || (typeof error === "object" && error.message === "out of memory")) throw error\n' +
    '  console.error("重命名执行错误:", error); return options.name\n' +
    '}\n'
  )
}
