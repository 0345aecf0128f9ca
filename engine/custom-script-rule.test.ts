import {
  afterEach,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  vi,
  type MockInstance,
} from 'vitest'
import {
  createDefaultRuleSet,
  prepareRenameEngine,
  RenameEngine,
  SCRIPT_TIME_LIMIT_MS,
  HEAP_MAXIMUM_BYTES,
  sandboxHeapBytes,
} from './index'

process.env.TZ = 'Asia/Shanghai'

let consoleError: MockInstance<typeof console.error>
let consoleLog: MockInstance<typeof console.log>

beforeAll(() => prepareRenameEngine())
beforeEach(() => {
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
  consoleLog = vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
})

function scriptEngine(code: string, processExt = false): RenameEngine {
  const rules = createDefaultRuleSet()
  Object.assign(rules.customJS, { enabled: true, code, processExt })
  return new RenameEngine(rules)
}

/** Runs a pass over the names and gives the new names. */
function pass(engine: RenameEngine, names: string[], lastModified = 1_700_000_000_000): string[] {
  return names.map((name, index) => engine.processFileName(name, index, lastModified))
}

/** The first argument of every console.error call. */
function errorHeads(): unknown[] {
  return consoleError.mock.calls.map((call) => call[0])
}

describe('custom script rule', () => {
  it.each([
    // the help dialog's two examples
    {
      code: 'function rename() { return nameWithoutExt.toUpperCase() }',
      name: 'photo.jpg',
      expected: 'PHOTO.jpg',
    },
    {
      code: "function rename(options) { return String(options.index + 1).padStart(3, '0') + '_' + nameWithoutExt }",
      name: 'photo.jpg',
      expected: '001_photo.jpg',
    },
    { code: "function rename() { return 'x' }", name: 'photo.jpg', expected: 'x.jpg' },
    {
      code: 'function rename() { return nameWithoutExt }',
      name: 'photo.jpg',
      processExt: true,
      expected: 'photo',
    },
    { code: 'function rename() { return 5 }', name: 'a.txt', expected: '5.txt' },
    { code: 'function rename() { return 5 }', name: 'a.txt', processExt: true, expected: '5' },
    {
      code: "function rename() { return name + '|' + nameWithoutExt + '|' + extension }",
      name: 'README',
      expected: 'README|README|',
    },
    {
      code: "function rename() { return name + '|' + extension }",
      name: 'a.b',
      processExt: true,
      expected: 'a.b|.b',
    },
    // A top-level return gives the name; rename is never called.
    {
      code: "return 'direct'\nfunction rename() { throw new Error('not called') }",
      name: 'a.txt',
      expected: 'direct.txt',
    },
    // Strict mode: rename(options) is called without a receiver.
    {
      code: "function rename() { return this === undefined ? 'strict' : 'sloppy' }",
      name: 'a.txt',
      expected: 'strict.txt',
    },
  ])('runs $code on $name: $expected', ({ code, name, processExt, expected }) => {
    expect(scriptEngine(code, processExt).processCustomJSRule(name, 0)).toBe(expected)
    expect(consoleError).not.toHaveBeenCalled()
  })

  it.each(["''", 'undefined', 'null', 'false', '0', 'NaN'])(
    'leaves the name alone when rename returns %s',
    (value) => {
      const engine = scriptEngine(`function rename() { return ${value} }`)
      expect(engine.processCustomJSRule('a.txt', 0)).toBe('a.txt')
      expect(
        scriptEngine(`function rename() { return ${value} }`, true).processCustomJSRule('a.txt', 0),
      ).toBe('a.txt')
      expect(consoleError).not.toHaveBeenCalled()
    },
  )

  it('gives rename the file as options and as six constants', () => {
    const code = `function rename(options) {
      const constants = [name, nameWithoutExt, extension, modifyTime, size, index].join()
      return Object.keys(options).join() + '=' + Object.values(options).join() + ' ' + constants
    }`
    const expected =
      'name,nameWithoutExt,extension,modifyTime,size,index=a,a,.txt,1700000000000,0,4 a,a,.txt,1700000000000,0,4'
    expect(scriptEngine(code).processFileName('a.txt', 4, 1_700_000_000_000)).toBe(
      expected + '.txt',
    )
  })

  it('gives a fixed modification time when none is passed in', () => {
    const code = 'function rename() { return String(modifyTime) }'
    const fixed = new Date(2025, 1, 4, 0, 48, 8).getTime()
    expect(scriptEngine(code).processCustomJSRule('a.txt', 0)).toBe(`${fixed}.txt`)
  })

  it('keeps "//" inside strings, templates and regular expressions', () => {
    const code = `
      // pick the host out of an address
      const address = "https://example.com/files" /* a block comment */
      const pattern = /\\/\\/([^/]+)/ // a regular expression with "//" in it
      function rename() {
        return \`\${address.match(pattern)[1]}//\`.replace('//', '_') + name
      }`
    expect(scriptEngine(code).processCustomJSRule('photo.jpg', 0)).toBe('example.com_photo.jpg')
    expect(consoleError).not.toHaveBeenCalled()
  })

  it.each([
    ['a trailing line comment', "function rename() { return 'x' } // done"],
    ['"//" inside a block comment', "/* see // below */ function rename() { return 'x' }"],
    ['a comment between tokens', "function rename() { return/**/'x' }"],
  ])('reads comments as the language does: %s', (_, code) => {
    expect(scriptEngine(code).processCustomJSRule('a.txt', 0)).toBe('x.txt')
  })

  it('does nothing and writes nothing for an empty code', () => {
    expect(pass(scriptEngine(''), ['a.txt', 'b.txt'])).toEqual(['a.txt', 'b.txt'])
    expect(consoleError).not.toHaveBeenCalled()
  })

  it.each([
    ['comments', '// nothing here\n/* at all */\n'],
    ['white space', '  \n\t '],
  ])('reports the missing rename once per file for code of only %s', (_, code) => {
    expect(pass(scriptEngine(code), ['a.txt', 'b.txt'])).toEqual(['a.txt', 'b.txt'])
    expect(errorHeads()).toEqual(['重命名执行错误:', '重命名执行错误:'])
    expect(String(consoleError.mock.calls[0]?.[1])).toContain('rename')
  })

  it.each([
    ['a syntax error', 'function rename( { return 1 }'],
    ['an unclosed block comment', "function rename() { return 'x' } /* open"],
    ['let name', 'let name = 1; function rename() { return 1 }'],
    ['const index', 'const index = 1'],
    ['var size', 'var size = 1'],
    ['function extension', 'function extension() {}'],
    ['a throwing top level', "throw new Error('top')"],
    ['an undeclared variable in strict mode', 'undeclared = 1'],
    [
      'a result that cannot become text',
      'function rename() { return { toString() { throw new Error("no") } } }',
    ],
  ])('reports %s as "自定义JS处理错误:" and keeps the names', (_, code) => {
    expect(pass(scriptEngine(code), ['a.txt', 'b.txt'])).toEqual(['a.txt', 'b.txt'])
    expect(errorHeads()).toEqual(['自定义JS处理错误:', '自定义JS处理错误:'])
  })

  it('reports a throwing rename as "重命名执行错误:" and keeps the name', () => {
    const engine = scriptEngine("function rename() { throw new TypeError('bad name') }")
    expect(engine.processCustomJSRule('a.txt', 0)).toBe('a.txt')
    expect(consoleError).toHaveBeenCalledOnce()
    expect(consoleError.mock.calls[0]?.[0]).toBe('重命名执行错误:')
    expect(consoleError.mock.calls[0]?.[1]).toMatch(/^TypeError: bad name/)
    // The stack shows the user's own code, not the sandbox's driver around it.
    expect(consoleError.mock.calls[0]?.[1]).toContain('at rename')
    expect(consoleError.mock.calls[0]?.[1]).not.toContain('quorrel-driver')
  })

  it('runs the top level afresh for every file', () => {
    const code = 'let count = 0; count++; function rename() { return nameWithoutExt + count }'
    expect(pass(scriptEngine(code), ['a.txt', 'b.txt', 'c.txt'])).toEqual([
      'a1.txt',
      'b1.txt',
      'c1.txt',
    ])
  })

  it('keeps what the code stores on the global object for the life of the page', () => {
    const code =
      'globalThis.seen = (globalThis.seen ?? 0) + 1; function rename() { return String(seen) }'
    const first = pass(scriptEngine(code), ['a.txt', 'b.txt'])
    const second = pass(scriptEngine(code), ['a.txt'])
    expect(first).toEqual(['1.txt', '2.txt'])
    expect(second).toEqual(['3.txt'])
  })

  it('writes console.log and console.error to the diagnostic console', () => {
    const code = "console.log('file', index, { a: 1 }); console.error(new Error('oops')); return ''"
    scriptEngine(code).processCustomJSRule('a.txt', 3)
    expect(consoleLog).toHaveBeenCalledWith('file', '3', '{"a":1}')
    expect(consoleError.mock.calls[0]?.[0]).toMatch(/^Error: oops/)
  })

  it('reaches neither the page, nor the host bridge, nor the network', () => {
    const globals = [
      'window',
      'document',
      'fetch',
      'XMLHttpRequest',
      'WebSocket',
      'importScripts',
      'require',
      'process',
      'qt',
      'WebAssembly',
      'setTimeout',
    ]
    const code = `return ${JSON.stringify(globals)}.filter((key) => typeof globalThis[key] !== 'undefined').join() || 'none'`
    expect(scriptEngine(code, true).processCustomJSRule('a.txt', 0)).toBe('none')
  })
})

describe('custom scripts that run too long', () => {
  it.each([
    ['an endless top level', 'while (true) {}'],
    ['an endless rename', 'function rename() { for (;;) {} }'],
    [
      'a loop that catches everything',
      'function rename() { for (;;) { try { while (true) {} } catch {} } }',
    ],
  ])(
    'interrupts %s and leaves the rest of the pass alone',
    (_, code) => {
      // Ten files that each ran to the limit would take ten limits; the bound leaves a loaded
      // machine several limits of room and still tells the two apart.
      const names = Array.from({ length: 10 }, (_, i) => `f${i}.txt`)
      const engine = scriptEngine(code)
      const started = performance.now()
      const newNames = pass(engine, names)
      const elapsed = performance.now() - started
      expect(newNames).toEqual(names)
      expect(elapsed).toBeGreaterThanOrEqual(SCRIPT_TIME_LIMIT_MS - 5)
      expect(elapsed).toBeLessThan(SCRIPT_TIME_LIMIT_MS * 6)
      expect(consoleError).toHaveBeenCalledOnce()
      expect(consoleError.mock.calls[0]?.[0]).toBe('自定义JS处理错误:')
      expect(consoleError.mock.calls[0]?.[1]).toContain(`${SCRIPT_TIME_LIMIT_MS} 毫秒`)
    },
    30_000,
  )

  it('runs scripts again in the next pass', () => {
    pass(scriptEngine('while (true) {}'), ['a.txt'])
    expect(pass(scriptEngine("return 'ok'"), ['a.txt'])).toEqual(['ok.txt'])
  })

  // Stopping must not lean on the runner's time-out: the bound asserted here leaves room for a
  // loaded machine (about 0.4 s when quiet, over 4 s seen with two builds running beside it),
  // and the heap ceiling is what keeps the stop quick on any machine.
  const MEMORY_STOP_BOUND_MS = 10000
  it.each([
    ['large buffers', 'const kept = []; for (;;) kept.push(new ArrayBuffer(1 << 24))'],
    ['small objects', 'const kept = []; for (;;) kept.push({ a: 1 })'],
    ['long texts', 'const kept = []; for (let i = 0; ; i++) kept.push("x".repeat(1 << 20) + i)'],
    [
      'buffers kept on the global object',
      'globalThis.kept = []; for (;;) kept.push(new ArrayBuffer(1 << 20))',
    ],
    [
      'buffers, in rename',
      'function rename() { const kept = []; for (;;) kept.push(new ArrayBuffer(1 << 24)) }',
    ],
  ])(
    'stops a script that takes all memory (%s) and leaves the rest of the pass alone',
    (_, code) => {
      const started = performance.now()
      const names = pass(scriptEngine(code), ['a.txt', 'b.txt'])
      const elapsed = performance.now() - started
      expect(names).toEqual(['a.txt', 'b.txt'])
      expect(errorHeads()).toEqual(['自定义JS处理错误:'])
      expect(sandboxHeapBytes()).toBeLessThanOrEqual(HEAP_MAXIMUM_BYTES)
      expect(elapsed).toBeLessThan(MEMORY_STOP_BOUND_MS)
      expect(pass(scriptEngine("return 'after' + 'x'.repeat(1 << 20).length"), ['a.txt'])).toEqual([
        `after${1 << 20}.txt`,
      ])
    },
    30_000,
  )

  // QuickJS throws a bare null when the heap cannot even hold its "out of memory" error, which
  // happens or not with the heap's layout: the rule is tested on a sandbox of its own.
  it('takes a bare null for memory running out once the heap is near its ceiling, and not before', async () => {
    vi.resetModules()
    const fresh = await import('./index')
    await fresh.prepareRenameEngine()
    const engineOf = (code: string) => {
      const rules = fresh.createDefaultRuleSet()
      Object.assign(rules.customJS, { enabled: true, code })
      return new fresh.RenameEngine(rules)
    }
    const throwsNull = 'function rename() { throw null }'
    expect(pass(engineOf(throwsNull), ['a.txt', 'b.txt'])).toEqual(['a.txt', 'b.txt'])
    expect(consoleError.mock.calls.map((call) => call[1])).toEqual(['null', 'null'])

    pass(engineOf('const kept = []; for (;;) kept.push(new ArrayBuffer(1 << 24))'), ['a.txt'])
    expect(fresh.sandboxHeapBytes()).toBeGreaterThan(fresh.HEAP_MAXIMUM_BYTES * 0.9)
    consoleError.mockClear()
    expect(pass(engineOf(throwsNull), ['a.txt', 'b.txt'])).toEqual(['a.txt', 'b.txt'])
    expect(consoleError.mock.calls.map((call) => call[1])).toEqual([
      '脚本用尽了可用内存，已被中断；本次预览中其余文件的名称保持不变',
    ])
  })

  it('stops endless recursion with an error of the code', () => {
    const code = 'function down(n) { return down(n + 1) + 1 } function rename() { return down(0) }'
    expect(scriptEngine(code).processCustomJSRule('a.txt', 0)).toBe('a.txt')
    expect(consoleError.mock.calls[0]?.[0]).toBe('重命名执行错误:')
  })
})

describe('before the sandbox is loaded', () => {
  it('refuses to run a script, and runs every other rule', async () => {
    vi.resetModules()
    const fresh = await import('./index')
    expect(fresh.isRenameEngineReady()).toBe(false)
    const rules = fresh.createDefaultRuleSet()
    Object.assign(rules.customJS, { enabled: true, code: "return 'x'" })
    Object.assign(rules.insert, { enabled: true, text: 'p_' })
    expect(() => new fresh.RenameEngine(rules).processFileName('a.txt', 0, 1)).toThrow(
      fresh.RenameEngineNotReadyError,
    )
    rules.customJS.enabled = false
    expect(new fresh.RenameEngine(rules).processFileName('a.txt', 0, 1)).toBe('p_a.txt')
    await fresh.prepareRenameEngine()
    rules.customJS.enabled = true
    expect(new fresh.RenameEngine(rules).processFileName('a.txt', 0, 1)).toBe('x.txt')
  })
})

describe('a name from the script reaches the page exactly', () => {
  it.each([
    ['plain text', "'new name'", 'new name'],
    ['a quote', '\'say "hi"\'', 'say "hi"'],
    ['a backslash', "'a\\\\b'", 'a\\b'],
    ['a line break and a tab', "'a\\nb\\tc'", 'a\nb\tc'],
    ['a lone surrogate', "'x\\uD83Dy'", 'x\uD83Dy'],
    ['an emoji and a line separator', "'😀\\u2028z'", '😀\u2028z'],
    ['a name of 1 MiB', "'x'.repeat(1048576)", 'x'.repeat(1048576)],
  ])('%s', (_, expression, expected) => {
    const engine = scriptEngine(`function rename() { return ${expression} }`, true)
    expect(pass(engine, ['old.txt'])).toEqual([expected])
  })
})
