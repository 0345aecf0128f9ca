// Batching of the page's calls to the host. Every call made in one turn of the
// page's loop goes to the host in one message, as [id, command, args]; a turn
// that makes more than MESSAGE_CALLS calls sends each full message as soon as
// it is full, so the host starts on the first while the page is still writing
// the rest. The host answers in groups as its work ends. Small answers (a group
// of renames) come in a channel message, as [id, ok, value]; a folder listing
// waits at the host, which says so with answersReady, and the page reads it as
// plain text from its own scheme, one line per call:
// "<id> <1|0> <result or error as JSON>". A long answer (a listing of a million
// files) comes in parts ahead of it, "<id> + <object>", each object's lists
// leading the same lists of the answer; the page parses them a few at a time,
// drawing between them.
// Either way the JSON is written once, by the host, and read once, here.
// Answers to calls in flight together may arrive in any order; the id matches
// each one to its call.

/** How a call ended: with its result (`ok`), or with the host's error. */
export type SettleCall = (ok: boolean, answer: unknown) => void

type PendingCall = {
  settle: SettleCall
  command: string
  /** The lists of the parts read so far, by name, each a list of the parts' lists in order. */
  parts?: Map<string, unknown[][]>
}

/**
 * Tells a call how it ended. A handler that throws is reported and goes no
 * further: the other answers of its message are still told.
 */
function tell(call: PendingCall, ok: boolean, value: unknown): void {
  try {
    call.settle(ok, value)
  } catch (error) {
    console.error(`answer handler of ${call.command}:`, error)
  }
}

export type CallEntry = [id: number, command: string, args: Record<string, unknown>]

/** What the command bridge needs of the host: send calls, receive or read their answers. */
export interface BridgeTransport {
  send(calls: CallEntry[]): void
  /** Small answers, each [id, ok, value]. */
  onAnswers(listener: (answers: unknown[]) => void): void
  /** Answers wait to be read. */
  onAnswersReady(listener: () => void): void
  /** The answers not yet acknowledged: a first line with the number of the last group, then one line per answer. */
  readAnswers(acknowledged: number): Promise<string>
}

export interface CommandBridgeOptions {
  /** Runs `flush` once the current turn of the page's loop has ended. */
  afterTurn?: (flush: () => void) => void
  /** A failed read of the answers is tried again this many times before every call in flight fails. */
  readAttempts?: number
  retryDelayMs?: number
}

/** How long the page settles answers before it draws. */
const SETTLE_SLICE_MS = 20

const yieldToPage = (): Promise<void> => new Promise((resume) => setTimeout(resume, 0))

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value)

/** Keeps a part's lists, in order, to lead the answer's lists. */
function keepPart(call: PendingCall, part: unknown): void {
  if (!isRecord(part)) throw new Error('a part that is not an object')
  call.parts ??= new Map()
  for (const [name, items] of Object.entries(part)) {
    if (!Array.isArray(items)) continue
    const kept = call.parts.get(name)
    if (kept) kept.push(items)
    else call.parts.set(name, [items])
  }
}

/** The answer with the lists of its parts ahead of its own. */
function joinParts(parts: Map<string, unknown[][]>, answer: unknown): unknown {
  if (!isRecord(answer)) throw new Error('parts ahead of an answer that is not an object')
  const joined: Record<string, unknown> = { ...answer }
  for (const [name, lists] of parts) {
    const own = answer[name]
    if (own !== undefined && !Array.isArray(own))
      throw new Error(`parts ahead of ${name}, not a list`)
    const items: unknown[] = []
    // One at a time: a spread of a huge list into a call overflows the stack.
    for (const list of lists) for (const item of list) items.push(item)
    for (const item of own ?? []) items.push(item)
    joined[name] = items
  }
  return joined
}

/** Runs a callback as a task of its own, after everything queued in this turn. */
function createAfterTurn(): (flush: () => void) => void {
  if (typeof MessageChannel !== 'function') return (flush) => setTimeout(flush, 0)
  const channel = new MessageChannel()
  const waiting: (() => void)[] = []
  channel.port1.onmessage = () => waiting.shift()?.()
  // Node keeps a process alive while a port listens; the page has no such notion.
  ;(channel.port1 as { unref?: () => void }).unref?.()
  return (flush) => {
    waiting.push(flush)
    channel.port2.postMessage(null)
  }
}

/** The most calls one message carries. */
export const MESSAGE_CALLS = 1024

/**
 * Each load of the page numbers its calls from a random start, so that an
 * answer left over from before a reload is not taken for a call of the new one.
 */
const firstCallId = () => (Math.floor(Math.random() * 2 ** 30) + 1) * 2 ** 22

export function createCommandBridge(
  connect: () => Promise<BridgeTransport>,
  { afterTurn = createAfterTurn(), readAttempts = 5, retryDelayMs = 50 }: CommandBridgeOptions = {},
) {
  let transport: Promise<BridgeTransport> | undefined
  let nextCallId = firstCallId()
  const pending = new Map<number, PendingCall>()
  let outgoing: CallEntry[] = []
  let reading = false
  let readAgain = false
  let acknowledged = 0

  let connectedBridge: BridgeTransport | undefined

  function connected(): Promise<BridgeTransport> {
    transport ??= connect().then((bridge) => {
      bridge.onAnswers(settleListed)
      bridge.onAnswersReady(requestRead)
      connectedBridge = bridge
      return bridge
    })
    return transport
  }

  function rejectCalls(calls: CallEntry[], error: unknown): void {
    for (const [id] of calls) {
      const call = take(id)
      if (call) tell(call, false, error)
    }
  }

  function sendNow(bridge: BridgeTransport, calls: CallEntry[]): void {
    try {
      bridge.send(calls)
    } catch (error) {
      rejectCalls(calls, error)
    }
  }

  async function flush(): Promise<void> {
    const calls = outgoing
    outgoing = []
    if (calls.length === 0) return
    try {
      sendNow(await connected(), calls)
    } catch (error) {
      rejectCalls(calls, error)
    }
  }

  /** The call of this id, which is no longer pending; undefined when there is none. */
  function take(id: number): PendingCall | undefined {
    const call = pending.get(id)
    if (call) pending.delete(id)
    return call
  }

  const invalidAnswer = (call: PendingCall, why: string) =>
    `invalid answer from the host for ${call.command}: ${why}`

  function settleLine(line: string): void {
    const space = line.indexOf(' ')
    const idEnd = space < 0 ? line.length : space
    const id = Number(line.slice(0, idEnd))
    const flag = line.slice(idEnd + 1, idEnd + 3)
    const call = flag === '+ ' ? pending.get(id) : take(id)
    if (!call) return
    let value: unknown
    try {
      if (flag === '+ ') {
        keepPart(call, JSON.parse(line.slice(idEnd + 3)))
        return
      }
      if (flag !== '1 ' && flag !== '0 ') throw new Error(`no outcome in "${line.slice(0, 80)}"`)
      value = JSON.parse(line.slice(idEnd + 3))
      if (call.parts && flag === '1 ') value = joinParts(call.parts, value)
    } catch (error) {
      // A broken part fails its call at once: its answer, when it comes, finds no call.
      if (flag === '+ ') pending.delete(id)
      tell(call, false, invalidAnswer(call, (error as Error).message))
      return
    }
    tell(call, flag === '1 ', value)
  }

  function settleListed(answers: unknown[]): void {
    for (const answer of answers) {
      if (!Array.isArray(answer)) continue
      const [id, ok, value] = answer as [unknown, unknown, unknown]
      const call = take(id as number)
      if (!call) continue
      if (typeof ok === 'boolean') tell(call, ok, value)
      else tell(call, false, invalidAnswer(call, 'no outcome'))
    }
  }

  /**
   * Settles every call answered in `text`, in order, drawing between slices
   * of lines; returns the number of its last group.
   */
  async function settleAnswers(text: string): Promise<number> {
    let end = text.indexOf('\n')
    const lastGroup = Number(text.slice(0, end))
    let sliceStart = performance.now()
    while (end >= 0 && end + 1 < text.length) {
      const start = end + 1
      end = text.indexOf('\n', start)
      settleLine(text.slice(start, end < 0 ? undefined : end))
      if (performance.now() - sliceStart > SETTLE_SLICE_MS) {
        await yieldToPage()
        sliceStart = performance.now()
      }
    }
    return Number.isSafeInteger(lastGroup) ? lastGroup : acknowledged
  }

  function failEveryCall(reason: string): void {
    const calls = [...pending.values()]
    pending.clear()
    for (const call of calls) tell(call, false, reason)
  }

  function requestRead(): void {
    if (reading) {
      readAgain = true
      return
    }
    void readWhileAnswered()
  }

  async function readWhileAnswered(): Promise<void> {
    reading = true
    let failures = 0
    try {
      do {
        readAgain = false
        const bridge = await connected()
        let text: string
        try {
          text = await bridge.readAnswers(acknowledged)
        } catch (error) {
          if (++failures >= readAttempts) {
            failEveryCall(`the host's answers could not be read: ${String(error)}`)
            return
          }
          await new Promise((resolve) => setTimeout(resolve, retryDelayMs * failures))
          readAgain = true
          continue
        }
        failures = 0
        const before = acknowledged
        acknowledged = await settleAnswers(text)
        // The host keeps what it sent until a read acknowledges it: one more
        // read, so that a large answer (a folder listing) is not held there
        // until the next command.
        if (acknowledged !== before) readAgain = true
      } while (readAgain)
    } finally {
      reading = false
    }
  }

  /**
   * Calls a host command and tells `settle` how it ended. The form for
   * batches: it makes no promise per call.
   */
  function call(command: string, args: Record<string, unknown>, settle: SettleCall): void {
    const id = nextCallId++
    pending.set(id, { settle, command })
    outgoing.push([id, command, args])
    if (outgoing.length === 1) afterTurn(() => void flush())
    else if (outgoing.length === MESSAGE_CALLS && connectedBridge) {
      const full = outgoing
      outgoing = []
      sendNow(connectedBridge, full)
    }
  }

  /** Calls a host command; rejects with the host's error text. */
  function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return new Promise<T>((resolve, reject) =>
      call(command, args, (ok, answer) => (ok ? resolve(answer as T) : reject(answer))),
    )
  }

  return { invoke, call }
}
