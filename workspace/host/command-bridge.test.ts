import { describe, expect, it } from 'vitest'
import {
  createCommandBridge,
  MESSAGE_CALLS,
  type BridgeTransport,
  type CallEntry,
  type SettleCall,
} from './command-bridge'

/**
 * A host on the other side of the channel: keeps the batches it was sent and
 * answers reads with whatever the test queued, as the real host lays it out.
 */
function fakeHost() {
  const batches: CallEntry[][] = []
  const acknowledgements: number[] = []
  const reads: (() => Promise<string>)[] = []
  let ready = () => {}
  let listed: (answers: unknown[]) => void = () => {}
  const transport: BridgeTransport = {
    send: (calls) => void batches.push(calls),
    onAnswers: (listener) => (listed = listener),
    onAnswersReady: (listener) => (ready = listener),
    readAnswers: (acknowledged) => {
      acknowledgements.push(acknowledged)
      const next = reads.shift()
      return next ? next() : Promise.resolve(`${acknowledged}\n`)
    },
  }
  return {
    batches,
    acknowledgements,
    transport,
    /** Sends a few answers at once, as [id, ok, value]. */
    list: (answers: unknown[]) => listed(answers),
    /** Queues one read's text ("<last group>\n" + lines) and tells the page. */
    answer(group: number, lines: string[]) {
      reads.push(() => Promise.resolve(`${group}\n${lines.map((l) => l + '\n').join('')}`))
      ready()
    },
    failRead(times: number) {
      for (let i = 0; i < times; i++) reads.push(() => Promise.reject('connection reset'))
      ready()
    },
  }
}

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0))

function setup() {
  const host = fakeHost()
  const bridge = createCommandBridge(() => Promise.resolve(host.transport), {
    afterTurn: (flush) => setTimeout(flush, 0),
    retryDelayMs: 1,
  })
  return { host, invoke: bridge.invoke, call: bridge.call }
}

type Outcome = { ok: boolean; value: unknown }
const outcome = (promise: Promise<unknown>): Promise<Outcome> =>
  promise.then(
    (value) => ({ ok: true, value }),
    (value: unknown) => ({ ok: false, value }),
  )
/** The outcome of a call in the batch form, counting how often it was told. */
function settledOnce(start: (settle: SettleCall) => void) {
  let told = 0
  const outcome = new Promise<Outcome>((resolve) =>
    start((ok, value) => {
      told++
      resolve({ ok, value })
    }),
  )
  return { outcome, told: () => told }
}

describe('the command bridge on the page', () => {
  it('sends the calls of one turn in one message, and a later turn in another', async () => {
    const { host, invoke } = setup()
    void invoke('rename_file', { oldPath: '/a/1', newName: '2' })
    void invoke('get_file_metadata', { path: '/a/2' })
    await Promise.resolve()
    void invoke('read_dir', { path: '/a' })
    await nextTurn()
    void invoke('read_dir', { path: '/b' })
    await nextTurn()

    expect(host.batches.map((batch) => batch.map(([, command, args]) => [command, args]))).toEqual([
      [
        ['rename_file', { oldPath: '/a/1', newName: '2' }],
        ['get_file_metadata', { path: '/a/2' }],
        ['read_dir', { path: '/a' }],
      ],
      [['read_dir', { path: '/b' }]],
    ])
    const ids = host.batches.flat().map(([id]) => id)
    expect(new Set(ids).size).toBe(ids.length)
  })

  it('sends a long turn in full messages as they fill, in order, and the rest after the turn', async () => {
    const { host, invoke } = setup()
    void invoke('read_dir', { path: '/warm' })
    await nextTurn()
    const count = MESSAGE_CALLS * 2 + 5
    const sizesDuringTurn: number[] = []
    const calls = Array.from({ length: count }, (_, i) => {
      const call = invoke('rename_file', { oldPath: `/a/${i}`, newName: `b${i}` })
      if ((i + 1) % MESSAGE_CALLS === 0) sizesDuringTurn.push(host.batches.length)
      return call
    })
    await nextTurn()

    expect(sizesDuringTurn).toEqual([2, 3])
    const turn = host.batches.slice(1)
    expect(turn.map((batch) => batch.length)).toEqual([MESSAGE_CALLS, MESSAGE_CALLS, 5])
    expect(turn.flat().map(([, , args]) => args.oldPath)).toEqual(
      Array.from({ length: count }, (_, i) => `/a/${i}`),
    )
    const lines = turn.flat().map(([id], i) => `${id} 1 ${JSON.stringify(`b${i}`)}`)
    host.answer(1, lines.reverse())
    expect(await Promise.all(calls)).toEqual(Array.from({ length: count }, (_, i) => `b${i}`))
  })

  it('settles each call with its own answer or error, in whatever order they come', async () => {
    const { host, invoke, call } = setup()
    const readDir = outcome(invoke('read_dir', { path: '/a' }))
    // The batch form, with no promise of its own.
    const batchRename = settledOnce((settle) =>
      call('rename_file', { oldPath: '/a/x', newName: 'y' }, settle),
    )
    const calls = [
      readDir,
      batchRename.outcome,
      outcome(invoke('get_file_metadata', { path: '/a/z' })),
      outcome(invoke('nope')),
    ]
    await nextTurn()
    const [read, rename, metadata, unknown] = host.batches[0]!.map(([id]) => id)
    const listing = [{ name: 'b c.txt', path: '/a', is_dir: false, size: 3, modified_at: 5 }]

    host.list([
      [unknown, false, 'command nope not found'],
      [rename, true, null],
    ])
    host.answer(2, [
      `${metadata} 0 "No such file or directory (os error 2)"`,
      `${read} 1 ${JSON.stringify(listing)}`,
      `${rename} 0 "a second answer is ignored"`,
    ])

    expect(await Promise.all(calls)).toEqual([
      { ok: true, value: listing },
      { ok: true, value: null },
      { ok: false, value: 'No such file or directory (os error 2)' },
      { ok: false, value: 'command nope not found' },
    ])
    expect(batchRename.told()).toBe(1)
    // The last read acknowledges the group, so the host can let it go.
    expect(host.acknowledgements).toEqual([0, 2])
  })

  it.each([
    ['truncated JSON', (id: number) => `${id} 1 [{"name":"a`],
    ['no outcome flag', (id: number) => `${id} yes null`],
    ['nothing after the id', (id: number) => `${id}`],
  ])('rejects a call whose answer is %s, and settles the others', async (_, badLine) => {
    const { host, invoke } = setup()
    const bad = outcome(invoke('read_dir', { path: '/a' }))
    const good = outcome(invoke('rename_file', { oldPath: '/a/x', newName: 'y' }))
    await nextTurn()
    const [badId, goodId] = host.batches[0]!.map(([id]) => id)

    host.answer(1, [badLine(badId!), `${goodId} 1 null`])

    const rejected = await bad
    expect(rejected.ok).toBe(false)
    expect(rejected.value).toMatch(/^invalid answer from the host for read_dir: /)
    expect(await good).toEqual({ ok: true, value: null })
  })

  it('joins the parts of a long answer ahead of its own lists, in order, and settles the calls between', async () => {
    const { host, invoke } = setup()
    const listing = outcome(invoke('read_dir', { path: '/a' }))
    const other = outcome(invoke('get_file_metadata', { path: '/b' }))
    await nextTurn()
    const [read, metadata] = host.batches[0]!.map(([id]) => id)
    const file = (name: string) => ({ name, path: '/a', is_dir: false, size: 0, modified_at: 1 })

    host.answer(1, [
      `${read} + ${JSON.stringify({ files: [file('1'), file('2')], skipped: [], caseless: [] })}`,
      `${metadata} 1 {"size":1,"modified_at":2}`,
      `${read} + ${JSON.stringify({ files: [file('3')], skipped: [], caseless: [] })}`,
      `${read} 1 ${JSON.stringify({ files: [file('4')], skipped: [{ path: '/a/s', error: 'e' }], caseless: ['/a'] })}`,
    ])

    expect(await listing).toEqual({
      ok: true,
      value: {
        files: ['1', '2', '3', '4'].map(file),
        skipped: [{ path: '/a/s', error: 'e' }],
        caseless: ['/a'],
      },
    })
    expect(await other).toEqual({ ok: true, value: { size: 1, modified_at: 2 } })
  })

  it.each([
    ['a part that is not JSON', (id: number) => [`${id} + {"files":[`, `${id} 1 {"files":[]}`]],
    ['a part that is no object', (id: number) => [`${id} + [1]`, `${id} 1 {"files":[]}`]],
    ['an answer that is no object', (id: number) => [`${id} + {"files":[1]}`, `${id} 1 [2]`]],
    ['a list that is no list', (id: number) => [`${id} + {"files":[1]}`, `${id} 1 {"files":2}`]],
  ])('rejects a call with %s once, and settles the others', async (_, badLines) => {
    const { host, call, invoke } = setup()
    const bad = settledOnce((settle) => call('read_dir', { path: '/a' }, settle))
    const good = outcome(invoke('rename_file', { oldPath: '/a/x', newName: 'y' }))
    await nextTurn()
    const [badId, goodId] = host.batches[0]!.map(([id]) => id)

    host.answer(1, [...badLines(badId!), `${goodId} 1 null`])

    const rejected = await bad.outcome
    expect(rejected.ok).toBe(false)
    expect(rejected.value).toMatch(/^invalid answer from the host for read_dir: /)
    expect(await good).toEqual({ ok: true, value: null })
    expect(bad.told()).toBe(1)
  })

  it('rejects a call whose listed answer has no outcome, and settles the others', async () => {
    const { host, invoke } = setup()
    const bad = outcome(invoke('get_file_metadata', { path: '/a' }))
    const good = outcome(invoke('get_file_metadata', { path: '/b' }))
    await nextTurn()
    const [badId, goodId] = host.batches[0]!.map(([id]) => id)

    host.list(['not an answer', [badId, 'yes', null], [goodId, true, { size: 1, modified_at: 2 }]])

    expect(await bad).toEqual({
      ok: false,
      value: 'invalid answer from the host for get_file_metadata: no outcome',
    })
    expect(await good).toEqual({ ok: true, value: { size: 1, modified_at: 2 } })
  })

  it.each(['listed', 'read'])(
    'tells every other answer of a %s message when one handler throws',
    async (way) => {
      const { host, call } = setup()
      const errors: unknown[] = []
      const logged = console.error
      console.error = (...args: unknown[]) => void errors.push(args)
      try {
        const told: string[] = []
        call('undo_rename', {}, () => {
          throw new Error('handler fault')
        })
        call('undo_rename', {}, (ok) => void told.push(`second ${ok}`))
        call('undo_rename', {}, (ok) => void told.push(`third ${ok}`))
        await nextTurn()
        const ids = host.batches[0]!.map(([id]) => id)
        if (way === 'listed') host.list(ids.map((id) => [id, true, null]))
        else
          host.answer(
            1,
            ids.map((id) => `${id} 1 null`),
          )
        await nextTurn()
        expect(told).toEqual(['second true', 'third true'])
        expect(errors).toHaveLength(1)
      } finally {
        console.error = logged
      }
    },
  )

  it('reads again after a failed read, and fails every call once reads keep failing', async () => {
    const { host, invoke } = setup()
    const first = outcome(invoke('rename_file', { oldPath: '/a/1', newName: '2' }))
    await nextTurn()
    const [id] = host.batches[0]![0]!
    host.failRead(2)
    host.answer(1, [`${id} 1 null`])
    expect(await first).toEqual({ ok: true, value: null })
    await nextTurn()
    expect(host.acknowledgements).toEqual([0, 0, 0, 1])

    const second = outcome(invoke('rename_file', { oldPath: '/a/2', newName: '3' }))
    await nextTurn()
    host.failRead(5)
    expect(await second).toEqual({
      ok: false,
      value: "the host's answers could not be read: connection reset",
    })
  })

  it('rejects the calls when there is no host to send them to', async () => {
    const bridge = createCommandBridge(() => Promise.reject('Quorrel host is not available'))
    await expect(bridge.invoke('read_dir', { path: '/' })).rejects.toBe(
      'Quorrel host is not available',
    )
  })
  // A name that is not UTF-8 is text with lone surrogates (U+DC80 + byte - 0x80):
  // sent as it is, and read back from the host's escapes to the same code units.
  it('carries lone surrogates to the host and back exactly', async () => {
    const { host, invoke } = setup()
    const latin = '/a/caf\udce9.txt'
    const gbk = '/a/\udcb2\udce2\udcca\udcd4.txt'
    const listing = invoke('read_dir', { path: '/a' })
    const renamed = outcome(invoke('move_file', { from: latin, to: `${gbk}.x` }))
    await nextTurn()

    const [[listId], [moveId, , args]] = host.batches[0] as [CallEntry, CallEntry]
    expect(args).toEqual({ from: latin, to: `${gbk}.x` })
    // The web channel sends JSON.stringify's text: every lone surrogate as its escape.
    expect(JSON.stringify(host.batches[0])).toContain('caf\\udce9.txt')
    expect(JSON.stringify(host.batches[0])).not.toContain('\udce9')

    host.list([[moveId, false, `源文件不存在: ${latin}`]])
    host.answer(1, [`${listId} 1 {"files":[{"name":"caf\\udce9.txt"},{"name":"caf\uFFFD.txt"}]}`])
    expect(await listing).toEqual({ files: [{ name: 'caf\udce9.txt' }, { name: 'caf\uFFFD.txt' }] })
    expect(await renamed).toEqual({ ok: false, value: `源文件不存在: ${latin}` })
  })
})
