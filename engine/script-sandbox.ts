// The sandbox that runs the user's rename scripts: QuickJS compiled to WebAssembly.
//
// User code never runs in the page's own script context: it sees neither the page, nor the host
// bridge, nor the network, only the standard built-ins and a console that writes to the page's
// diagnostic console. One context lives as long as the page, so what a script stores on its
// global object persists. A second context of the same runtime runs the regular expressions
// that the page's own engine could not bound (see regex-rule.ts); no user code runs there.
//
// Every call into the sandbox is bounded in time: past SCRIPT_TIME_LIMIT_MS the runtime's
// interrupt handler stops it with an error that the code itself cannot catch.

import type {
  QuickJSContext,
  QuickJSHandle,
  QuickJSRuntime,
  QuickJSWASMModule,
} from 'quickjs-emscripten-core'

/** How long one call into the sandbox may run. */
export const SCRIPT_TIME_LIMIT_MS = 300

// The sandbox's memory and stack, so that a runaway script fails with an error of its own
// instead of taking the page down. Every level of the sandbox's stack also takes the page's own
// native stack, several times over; at 128 KiB a script may recurse some 600 levels deep and the
// page's stack, about 1 MiB in Chromium, still has room to spare.
const MEMORY_LIMIT_BYTES = 64 * 1024 * 1024
const STACK_LIMIT_BYTES = 128 * 1024

// QuickJS counts its allocations against MEMORY_LIMIT_BYTES without knowing their sizes in this
// build, so a script that keeps large buffers or strings alive would grow the WebAssembly heap to
// 2 GiB, taking seconds and keeping that memory for the life of the page. The heap itself is
// therefore given a ceiling: past it, allocation fails at once and the script gets an "out of
// memory" error.
const WASM_PAGE_BYTES = 64 * 1024
const HEAP_INITIAL_BYTES = 16 * 1024 * 1024
export const HEAP_MAXIMUM_BYTES = 128 * 1024 * 1024

interface Sandbox {
  module: QuickJSWASMModule
  heap: WebAssembly.Memory
  runtime: QuickJSRuntime
  script: QuickJSContext
  compileScript: QuickJSHandle
  runScript: QuickJSHandle
  regex: QuickJSContext
  compileRegex: QuickJSHandle
  replaceRegex: QuickJSHandle
}

let sandbox: Sandbox | null = null
let loading: Promise<void> | null = null
let deadline = Infinity
let interrupted = false

// Set up once in the script context. The built-ins are captured before any user code runs, so a
// script that replaces them on the global object changes only its own results.
const SCRIPT_DRIVER = `(hostLog, hostError) => {
  'use strict'
  const FunctionConstructor = Function
  const ErrorType = Error
  const toText = String
  const stringify = JSON.stringify
  const parse = JSON.parse
  const describe = (value) => {
    try {
      if (typeof value === 'string') return value
      if (value instanceof ErrorType) {
        const text = toText(value)
        return typeof value.stack === 'string' && value.stack !== '' ? text + '\\n' + value.stack : text
      }
      const json = stringify(value)
      return json === undefined ? toText(value) : json
    } catch {
      try { return toText(value) } catch { return '[object]' }
    }
  }
  const forward = (write) => (...values) => {
    const texts = []
    for (let i = 0; i < values.length; i++) texts[i] = describe(values[i])
    write(...texts)
  }
  globalThis.console = { log: forward(hostLog), error: forward(hostError) }
  return {
    compile: (body) => new FunctionConstructor('options', parse(body)),
    run: (scriptFunction, name, nameWithoutExt, extension, modifyTime, size, index) => {
      const value = scriptFunction({
        name: parse(name),
        nameWithoutExt: parse(nameWithoutExt),
        extension: parse(extension),
        modifyTime,
        size,
        index,
      })
      return value ? stringify(toText(value)) : undefined
    },
  }
}`

// Stack lines of the driver above, which mean nothing to the script's author.
const DRIVER_FRAMES = /\n[ \t]*at [^\n]*quorrel-driver\.js[^\n]*/g

const REGEX_DRIVER = `({
  compile: (pattern, flags) => new RegExp(JSON.parse(pattern), flags),
  replace: (pattern, text, replacement) =>
    JSON.stringify(JSON.parse(text).replace(pattern, JSON.parse(replacement))),
})`

/**
 * Loads the sandbox's WebAssembly and sets up its contexts, once for the life of the page.
 * Every call gives the same promise; a preview pass that runs a script or a regular expression
 * that needs the sandbox must wait for it.
 */
export function prepareRenameEngine(): Promise<void> {
  loading ??= loadSandbox().catch((error: unknown) => {
    loading = null
    throw error
  })
  return loading
}

/** Whether prepareRenameEngine has finished, so that every rule can run. */
export function isRenameEngineReady(): boolean {
  return sandbox !== null
}

/** The rule needs the sandbox before prepareRenameEngine has finished. */
export class RenameEngineNotReadyError extends Error {
  constructor() {
    super('脚本沙箱尚未加载：请先等待 prepareRenameEngine() 完成')
    this.name = 'RenameEngineNotReadyError'
  }
}

async function loadSandbox(): Promise<void> {
  const [{ newQuickJSWASMModuleFromVariant, newVariant }, variant] = await Promise.all([
    import('quickjs-emscripten-core'),
    import('@jitl/quickjs-singlefile-browser-release-sync'),
  ])
  const heap = new WebAssembly.Memory({
    initial: HEAP_INITIAL_BYTES / WASM_PAGE_BYTES,
    maximum: HEAP_MAXIMUM_BYTES / WASM_PAGE_BYTES,
  })
  const module: QuickJSWASMModule = await newQuickJSWASMModuleFromVariant(
    newVariant(variant.default, { wasmMemory: heap }),
  )
  sandbox = newSandbox(module, heap)
}

/** A runtime with its two contexts: one for user scripts, one for bounded regular expressions. */
function newSandbox(module: QuickJSWASMModule, heap: WebAssembly.Memory): Sandbox {
  const runtime = module.newRuntime()
  runtime.setMemoryLimit(MEMORY_LIMIT_BYTES)
  runtime.setMaxStackSize(STACK_LIMIT_BYTES)
  runtime.setInterruptHandler(() => {
    if (Date.now() <= deadline) return false
    interrupted = true
    return true
  })

  const script = runtime.newContext()
  const readTexts = (texts: QuickJSHandle[]) =>
    texts.map((text) => script.getString(text).replace(DRIVER_FRAMES, ''))
  const hostLog = script.newFunction('log', (...texts) => console.log(...readTexts(texts)))
  const hostError = script.newFunction('error', (...texts) => console.error(...readTexts(texts)))
  const setUp = script.unwrapResult(script.evalCode(SCRIPT_DRIVER, 'quorrel-driver.js'))
  const driver = script.unwrapResult(
    script.callFunction(setUp, script.undefined, hostLog, hostError),
  )
  setUp.dispose()
  hostLog.dispose()
  hostError.dispose()
  const compileScript = script.getProp(driver, 'compile')
  const runScript = script.getProp(driver, 'run')
  driver.dispose()

  const regex = runtime.newContext()
  const regexDriver = regex.unwrapResult(regex.evalCode(REGEX_DRIVER, 'quorrel-regex.js'))
  const compileRegex = regex.getProp(regexDriver, 'compile')
  const replaceRegex = regex.getProp(regexDriver, 'replace')
  regexDriver.dispose()

  return {
    module,
    heap,
    runtime,
    script,
    compileScript,
    runScript,
    regex,
    compileRegex,
    replaceRegex,
  }
}

// Set when a script ran out of memory. What it left on its global object may still fill the
// heap, and only freeing the whole runtime collects it, so the next compile starts afresh.
let sandboxSpent = false

function renewSandbox(box: Sandbox): Sandbox {
  for (const compiled of compiledScripts.values()) if (compiled.ok) compiled.handle.dispose()
  compiledScripts.clear()
  cachedRegex?.handle.dispose()
  cachedRegex = null
  for (const handle of [box.compileScript, box.runScript, box.compileRegex, box.replaceRegex])
    handle.dispose()
  box.script.dispose()
  box.regex.dispose()
  box.runtime.dispose()
  sandboxSpent = false
  sandbox = newSandbox(box.module, box.heap)
  return sandbox
}

/** The bytes the sandbox's heap holds now; it never grows past HEAP_MAXIMUM_BYTES. */
export function sandboxHeapBytes(): number {
  return requireSandbox().heap.buffer.byteLength
}

function requireSandbox(): Sandbox {
  if (sandbox === null) throw new RenameEngineNotReadyError()
  return sandboxSpent ? renewSandbox(sandbox) : sandbox
}

// Texts cross into the sandbox as UTF-8, which has no room for a lone surrogate (half of an
// emoji, say, left by an earlier rule). They cross as JSON instead, which writes one as \uXXXX,
// so the sandbox sees exactly the text the page holds, and the page gets back exactly its result.
const crossing = (text: string): string => JSON.stringify(text)
// A JSON text without a backslash escapes nothing: it is the text between its quotes. A script
// may return megabytes, and parsing them costs a long stall.
const crossedBack = (json: string): string =>
  json.length >= 2 && !json.includes('\\') ? json.slice(1, -1) : (JSON.parse(json) as string)

/** Runs one call into the sandbox under the time limit. */
function bounded<T>(call: () => T): T {
  deadline = Date.now() + SCRIPT_TIME_LIMIT_MS
  interrupted = false
  try {
    return call()
  } finally {
    deadline = Infinity
  }
}

/** A sandbox error as one line of text, for the diagnostic console. */
function describeError(context: QuickJSContext, error: QuickJSHandle): string {
  const value: unknown = context.dump(error)
  if (typeof value === 'object' && value !== null && 'message' in value) {
    const { name, message } = value as { name?: unknown; message?: unknown }
    return `${String(name ?? 'Error')}: ${String(message)}`
  }
  return String(value)
}

const OUT_OF_MEMORY = 'InternalError: out of memory'

/** The outcome of one call of a user script. */
export type ScriptOutcome =
  | { kind: 'value'; text: string }
  | { kind: 'falsy' }
  | { kind: 'error'; message: string }
  /** Interrupted at the time limit or out of memory: the rest of the pass should leave names. */
  | { kind: 'stopped'; message: string }

/** A user script compiled into a function of `options`, or the error that compiling gave. */
export type CompiledScript = { ok: true; handle: QuickJSHandle } | { ok: false; message: string }

// The compiled scripts of the last few codes. Compiling has no effect of its own, and every call
// of the function runs the code's top level afresh, so one function serves every file.
const COMPILED_SCRIPT_LIMIT = 4
const compiledScripts = new Map<string, CompiledScript>()

/** Compiles a function body in the script context's global scope. */
export function compileScriptFunction(body: string): CompiledScript {
  const cached = compiledScripts.get(body)
  if (cached !== undefined) return cached
  const box = requireSandbox()
  const { script } = box
  const compiled = bounded((): CompiledScript => {
    const source = script.newString(crossing(body))
    const result = script.callFunction(box.compileScript, script.undefined, source)
    source.dispose()
    if (result.error === undefined) return { ok: true, handle: result.value }
    const message = interrupted ? timeoutMessage() : describeError(script, result.error)
    result.error.dispose()
    return { ok: false, message }
  })
  if (compiledScripts.size >= COMPILED_SCRIPT_LIMIT) {
    for (const old of compiledScripts.values()) if (old.ok) old.handle.dispose()
    compiledScripts.clear()
  }
  compiledScripts.set(body, compiled)
  return compiled
}

/** The fields of `options`, as the script receives them. */
export interface ScriptOptions {
  name: string
  nameWithoutExt: string
  extension: string
  modifyTime: number
  size: number
  index: number
}

function timeoutMessage(): string {
  return `脚本运行超过 ${SCRIPT_TIME_LIMIT_MS} 毫秒，已被中断`
}

// The heap never shrinks: once it has grown this far, some script has come close to the ceiling.
const HEAP_NEAR_CEILING_BYTES = HEAP_MAXIMUM_BYTES - HEAP_MAXIMUM_BYTES / 8

/**
 * Whether a call failed for want of memory. QuickJS throws "InternalError: out of memory", or,
 * when the heap is so full that not even that error fits, a bare null. A script may throw null
 * on its own, so null counts only once the heap has grown close to its ceiling.
 */
function ranOutOfMemory(box: Sandbox, error: QuickJSHandle, message: string): boolean {
  if (message === OUT_OF_MEMORY) return true
  return box.heap.buffer.byteLength >= HEAP_NEAR_CEILING_BYTES && box.script.dump(error) === null
}

function failedCallOutcome(box: Sandbox, error: QuickJSHandle): ScriptOutcome {
  if (interrupted) return { kind: 'stopped', message: timeoutMessage() }
  const message = describeError(box.script, error)
  if (!ranOutOfMemory(box, error, message)) return { kind: 'error', message }
  sandboxSpent = true
  return { kind: 'stopped', message: '脚本用尽了可用内存，已被中断' }
}

/** Calls a compiled script with a fresh `options` record. */
export function runScriptFunction(compiled: QuickJSHandle, options: ScriptOptions): ScriptOutcome {
  const box = requireSandbox()
  const { script } = box
  return bounded((): ScriptOutcome => {
    const args = [
      script.newString(crossing(options.name)),
      script.newString(crossing(options.nameWithoutExt)),
      script.newString(crossing(options.extension)),
      script.newNumber(options.modifyTime),
      script.newNumber(options.size),
      script.newNumber(options.index),
    ]
    const result = script.callFunction(box.runScript, script.undefined, compiled, ...args)
    for (const arg of args) arg.dispose()
    if (result.error !== undefined) {
      const outcome = failedCallOutcome(box, result.error)
      result.error.dispose()
      return outcome
    }
    const value = result.value
    const outcome: ScriptOutcome =
      script.typeof(value) === 'string'
        ? { kind: 'value', text: crossedBack(script.getString(value)) }
        : { kind: 'falsy' }
    value.dispose()
    return outcome
  })
}

/** A regular expression that ran past the time limit. */
export class RegexTimeoutError extends Error {
  constructor(pattern: string) {
    super(`正则表达式 /${pattern}/ 运行超过 ${SCRIPT_TIME_LIMIT_MS} 毫秒，已被中断`)
    this.name = 'RegexTimeoutError'
  }
}

let cachedRegex: { pattern: string; flags: string; handle: QuickJSHandle } | null = null

/**
 * Replaces like String.prototype.replace, with the regular expression run in the sandbox where
 * it can be interrupted. Throws a RegexTimeoutError past the time limit, and the sandbox's
 * SyntaxError for a pattern that is not valid.
 */
export function sandboxRegexReplace(
  pattern: string,
  flags: string,
  text: string,
  replacement: string,
): string {
  const box = requireSandbox()
  const { regex } = box
  return bounded(() => {
    if (cachedRegex === null || cachedRegex.pattern !== pattern || cachedRegex.flags !== flags) {
      cachedRegex?.handle.dispose()
      cachedRegex = null
      const patternHandle = regex.newString(crossing(pattern))
      const flagsHandle = regex.newString(flags)
      const compiled = regex.callFunction(
        box.compileRegex,
        regex.undefined,
        patternHandle,
        flagsHandle,
      )
      patternHandle.dispose()
      flagsHandle.dispose()
      if (compiled.error !== undefined) {
        const message = describeError(regex, compiled.error)
        compiled.error.dispose()
        throw new SyntaxError(message)
      }
      cachedRegex = { pattern, flags, handle: compiled.value }
    }
    const textHandle = regex.newString(crossing(text))
    const replacementHandle = regex.newString(crossing(replacement))
    const result = regex.callFunction(
      box.replaceRegex,
      regex.undefined,
      cachedRegex.handle,
      textHandle,
      replacementHandle,
    )
    textHandle.dispose()
    replacementHandle.dispose()
    if (result.error !== undefined) {
      const message = describeError(regex, result.error)
      result.error.dispose()
      if (interrupted) throw new RegexTimeoutError(pattern)
      throw new Error(message)
    }
    const replaced = crossedBack(regex.getString(result.value))
    result.value.dispose()
    return replaced
  })
}
