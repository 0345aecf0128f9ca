// The order in which a batch of renames reaches the disk. A rename whose new
// name is the current name of another file of the batch waits until that file
// has moved away; a cycle (a swap is a cycle of two) is broken by parking one
// file under a temporary name. Renames that wait for nothing go as soon as
// fewer than IN_FLIGHT_LIMIT are on their way, so that the host always has
// work queued while the page never sends a whole million in one turn.
//
// Pure code: the runner is given the function that renames one file, so the
// plan is tested without the host.

import type { IgnoresCase } from '../paths/locations'
import { nameHolderSteps, NO_HOLDER } from '../paths/name-holders'
import { pausesAfter, runToEnd } from '../page/sliced-work'
import { reduceSlashRuns, type PathStyle } from '../paths/path-style'
import type { RenameRecord } from '../types'

/** One rename of the batch: the file `oldName` in the folder `path` is to be called `newName`. */
export type RenameRequest = RenameRecord

export type PlanStep =
  /** The request's own rename, from its name to its new name. */
  | { readonly kind: 'rename'; readonly request: number; readonly after: number | null }
  /** The first file of a cycle moves to a temporary name, which frees its name. */
  | { readonly kind: 'park'; readonly request: number; readonly after: null }
  /** It moves on from the temporary name to its new name once that is free. */
  | { readonly kind: 'unpark'; readonly request: number; readonly after: number | null }

/** Steps that each wait for at most one other step (`after`, an index into the list). */
export type RenamePlan = readonly PlanStep[]

/**
 * Plans the requests. Request i waits for request j when i's new name is j's
 * current name; each such wait becomes an `after` between their steps.
 */
export function planRenames(
  requests: readonly RenameRequest[],
  style: PathStyle,
  ignoresCase?: IgnoresCase,
): RenamePlan {
  return runToEnd(planningSteps(requests, style, ignoresCase))
}

/**
 * The planning of planRenames, pausing (yielding) every ITEMS_PER_PAUSE
 * requests, so that a batch of a million lets the page draw while it is
 * planned. The requests must not change until it has ended.
 */
export function* planningSteps(
  requests: readonly RenameRequest[],
  style: PathStyle,
  ignoresCase?: IgnoresCase,
): Generator<void, RenamePlan, void> {
  const count = requests.length
  // waitsFor[i]: the request that must move away before request i can take its name, or NO_HOLDER.
  const waitsFor = yield* nameHolderSteps(requests, style, ignoresCase)
  const steps: PlanStep[] = []
  if (!waitsFor.some((holder) => holder !== NO_HOLDER)) {
    for (let request = 0; request < count; request++) {
      steps.push({ kind: 'rename', request, after: null })
      if (pausesAfter(request)) yield
    }
    return steps
  }

  const parked = findCycleStarts(waitsFor)
  // Parking steps come first, then one step per request at `parked.length + request`.
  const frees = new Int32Array(count)
  for (let request = 0; request < count; request++) frees[request] = parked.length + request
  parked.forEach((request, step) => (frees[request] = step))

  // Marked in an array: a set of half a million parked requests is built in one go.
  const isParked = new Uint8Array(count)
  for (const request of parked) {
    steps.push({ kind: 'park', request, after: null })
    isParked[request] = 1
  }
  for (let request = 0; request < count; request++) {
    const holder = waitsFor[request] as number
    const after = holder === NO_HOLDER ? null : (frees[holder] as number)
    steps.push({ kind: isParked[request] === 1 ? 'unpark' : 'rename', request, after })
    if (pausesAfter(request)) yield
  }
  return steps
}

/** One request of each cycle in the waits, the one to park. */
function findCycleStarts(waitsFor: Int32Array): number[] {
  const starts: number[] = []
  // 0: not seen, 1: on the walk in progress, 2: done.
  const state = new Uint8Array(waitsFor.length)
  const walk: number[] = []
  for (let first = 0; first < waitsFor.length; first++) {
    if (state[first] !== 0) continue
    walk.length = 0
    let at = first
    while (at >= 0 && state[at] === 0) {
      state[at] = 1
      walk.push(at)
      at = waitsFor[at] as number
    }
    if (at >= 0 && state[at] === 1) starts.push(at)
    for (const visited of walk) state[visited] = 2
  }
  return starts
}

/** How one request ended. */
export type RenameOutcome =
  | { readonly kind: 'renamed' }
  /** The new name belongs to an entry that is not part of the batch. */
  | { readonly kind: 'targetTaken'; readonly error: string }
  /** The file is no longer where the list says. */
  | { readonly kind: 'sourceMissing'; readonly error: string }
  /** Any other refusal, with the host's text. */
  | { readonly kind: 'refused'; readonly error: string }
  /** Never sent: the file holding its new name could not move away. */
  | { readonly kind: 'blocked'; readonly waitedFor: number }
  /** Left under a temporary name: it could go neither on to its new name nor back. */
  | { readonly kind: 'parked'; readonly temporaryName: string; readonly error: string }

/** The name the file has after the run. */
export function endName(request: RenameRequest, outcome: RenameOutcome): string {
  if (outcome.kind === 'renamed') return request.newName
  if (outcome.kind === 'parked') return outcome.temporaryName
  return request.oldName
}

/** The host's refusal of one rename, sorted by what it means to the user. */
export function classifyRefusal(error: string): RenameOutcome {
  if (error.startsWith('源文件不存在')) return { kind: 'sourceMissing', error }
  // EEXIST on Linux and macOS, ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS on Windows.
  if (/\(os error (17|80|183)\)$/.test(error)) return { kind: 'targetTaken', error }
  return { kind: 'refused', error }
}

/** How one rename ended: done (`ok`), or refused with the host's error text. */
export type RenameSettled = (ok: boolean, answer: unknown) => void

export interface RunOptions {
  /**
   * Moves the file at the full path `from` to the full path `to`, and tells
   * `settled` how it ended. A callback, not a promise: a batch of 100,000
   * makes no promise per file.
   */
  rename: (from: string, to: string, settled: RenameSettled) => void
  /** A fresh temporary name for the request, different on every attempt. */
  temporaryName: (request: number, attempt: number) => string
  /** Called as each request is renamed. */
  onRenamed?: (request: number) => void
}

const PARK_ATTEMPTS = 5

/**
 * Renames on their way to the host at most, from the steps that are ready. The
 * host's renaming threads answer in groups of a few hundred, so a few
 * thousand keep them busy; sending every ready step at once held the page for
 * a second and more at a million.
 */
export const IN_FLIGHT_LIMIT = 8192

/** The full path of `name` (which may address a sub-folder) in the folder `path`. */
export const fullPathOf = (path: string, name: string): string => reduceSlashRuns(path + '/' + name)

/** A temporary name beside the file: in the same folder as `name`, relative to the request's folder. */
export function parkingName(name: string, temporary: string): string {
  const slash = Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\'))
  return slash < 0 ? temporary : name.slice(0, slash + 1) + temporary
}

/** Runs the plan: every step whose wait is over goes at once. Never rejects, always ends. */
export function runRenamePlan(
  requests: readonly RenameRequest[],
  plan: RenamePlan,
  { rename, temporaryName, onRenamed }: RunOptions,
): Promise<RenameOutcome[]> {
  const outcomes: (RenameOutcome | undefined)[] = new Array(requests.length)
  const waiting = new Map<number, number[]>()
  plan.forEach((step, index) => {
    if (step.after === null) return
    const list = waiting.get(step.after)
    if (list) list.push(index)
    else waiting.set(step.after, [index])
  })
  /** The name (relative to the request's folder) each parked request waits under. */
  const parkedAs: string[] = []
  let unsettled = requests.length

  return new Promise((resolve) => {
    if (unsettled === 0) resolve([])

    const settle = (request: number, outcome: RenameOutcome) => {
      if (outcomes[request] !== undefined) return
      outcomes[request] = outcome
      if (outcome.kind === 'renamed') {
        try {
          onRenamed?.(request)
        } catch (error) {
          console.error('rename progress:', error)
        }
      }
      if (--unsettled === 0) resolve(outcomes as RenameOutcome[])
    }

    // Steps whose wait is over, started in order as renames come back.
    const ready: number[] = []
    let nextReady = 0
    let inFlight = 0
    let pumping = false
    const pump = () => {
      if (pumping) return
      pumping = true
      while (inFlight < IN_FLIGHT_LIMIT && nextReady < ready.length) {
        run(ready[nextReady++] as number)
      }
      if (nextReady === ready.length) ready.length = nextReady = 0
      pumping = false
    }
    const start = (step: number) => {
      ready.push(step)
      pump()
    }

    const sendTo = (request: number, from: string, to: string, settled: RenameSettled) => {
      const { path } = requests[request] as RenameRequest
      inFlight++
      const answer: RenameSettled = (ok, reply) => {
        inFlight--
        settled(ok, reply)
        pump()
      }
      try {
        rename(fullPathOf(path, from), fullPathOf(path, to), answer)
      } catch (error) {
        answer(false, error)
      }
    }

    /** Renames with a promise of the refusal, or null: for the few steps around a temporary name. */
    const send = (request: number, from: string, to: string) =>
      new Promise<RenameOutcome | null>((answer) =>
        sendTo(request, from, to, (ok, error) =>
          answer(ok ? null : classifyRefusal(String(error))),
        ),
      )

    const release = (step: number) => waiting.get(step)?.forEach(start)

    /**
     * Steps that will not run: their requests never move, so what waits for
     * them waits in vain. A work list, not recursion: a chain of 100,000
     * links gives up in one loop.
     */
    const abandonWaitingOn = (step: number, request: number) => {
      const work: [step: number, waitedFor: number][] = []
      for (const next of waiting.get(step) ?? []) work.push([next, request])
      while (work.length > 0) {
        const [next, waitedFor] = work.pop() as [number, number]
        const { kind, request: nextRequest } = plan[next] as PlanStep
        // An unpark whose park succeeded has a file to bring back.
        if (kind === 'unpark' && parkedAs[nextRequest] !== undefined) {
          void returnFromPark(nextRequest, { kind: 'blocked', waitedFor })
        } else {
          settle(nextRequest, { kind: 'blocked', waitedFor })
        }
        for (const after of waiting.get(next) ?? []) work.push([after, nextRequest])
      }
    }

    const fail = (step: number, outcome: RenameOutcome) => {
      const { request } = plan[step] as PlanStep
      settle(request, outcome)
      abandonWaitingOn(step, request)
    }

    // A parked file that cannot go on goes back to its own name, if that is still free.
    const returnFromPark = async (request: number, reason: RenameOutcome) => {
      const temporary = parkedAs[request] as string
      const back = await send(request, temporary, (requests[request] as RenameRequest).oldName)
      if (back === null) settle(request, reason)
      else settle(request, { kind: 'parked', temporaryName: temporary, error: errorOf(back) })
    }

    async function park(step: number, request: number): Promise<void> {
      const { oldName } = requests[request] as RenameRequest
      for (let attempt = 0; ; attempt++) {
        const temporary = parkingName(oldName, temporaryName(request, attempt))
        const refusal = await send(request, oldName, temporary)
        if (refusal === null) {
          parkedAs[request] = temporary
          release(step)
          return
        }
        if (refusal.kind !== 'targetTaken' || attempt + 1 >= PARK_ATTEMPTS) {
          fail(step, refusal)
          return
        }
      }
    }

    // The common step (a rename with nothing waiting on a temporary name) goes
    // without an async frame of its own: a batch of 100,000 makes no promise per file.
    function run(step: number): void {
      const { kind, request } = plan[step] as PlanStep
      if (kind === 'park') {
        void park(step, request)
        return
      }
      const { oldName, newName } = requests[request] as RenameRequest
      const from = kind === 'unpark' ? (parkedAs[request] as string) : oldName
      sendTo(request, from, newName, (ok, error) => {
        if (ok) {
          settle(request, RENAMED)
          release(step)
          return
        }
        const refusal = classifyRefusal(String(error))
        if (kind === 'rename') {
          fail(step, refusal)
          return
        }
        void returnFromPark(request, refusal).then(() => abandonWaitingOn(step, request))
      })
    }

    plan.forEach((step, index) => {
      if (step.after === null) start(index)
    })
  })
}

const errorOf = (outcome: RenameOutcome): string => ('error' in outcome ? outcome.error : '')

const RENAMED: RenameOutcome = Object.freeze({ kind: 'renamed' })
