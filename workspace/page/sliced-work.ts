// Work over a long list in slices, so that the page draws and hears input
// between them instead of standing still until the whole list is done.

/** How long a slice of such work runs before the page gets a turn. */
export const WORK_SLICE_MS = 20

/** How many items a search that pauses (a generator) looks at between two of its pauses. */
export const ITEMS_PER_PAUSE = 4096

/** Whether such a search pauses after item `i`. */
export const pausesAfter = (i: number): boolean => i % ITEMS_PER_PAUSE === ITEMS_PER_PAUSE - 1

/**
 * The slices of this file share one budget per turn of the page's loop: two
 * searches that run one after the other in a turn (the file list's update,
 * then the history's) take WORK_SLICE_MS together, not each its own. A search
 * that starts within TURN_GAP_MS of the last look at the clock by another
 * takes the rest of that one's slice; one that starts later, or resumes after
 * yielding, starts a slice of its own.
 */
const TURN_GAP_MS = 8
let turnStart = 0
let lastLook = -Infinity

/** The start of the slice that work starting at `now` belongs to. */
function sliceStartFor(now: number): number {
  if (now - lastLook > TURN_GAP_MS || now < lastLook) turnStart = now
  lastLook = now
  return turnStart
}

/** The clock, read by sliced work (and noted as its last look). */
function look(): number {
  return (lastLook = performance.now())
}

/** A slice that starts now, after a yield. */
function freshSlice(): number {
  return (turnStart = look())
}

/** Lets the page draw and handle input and timers, then resumes. */
export const yieldToPage = (): Promise<void> => new Promise((resume) => setTimeout(resume, 0))

/**
 * Resumes after the tasks already queued, without waiting for a timer: the
 * messages the command bridge sends at the end of this turn leave first.
 */
export function afterQueuedTasks(): Promise<void> {
  if (typeof MessageChannel !== 'function') return yieldToPage()
  return new Promise((resume) => {
    const channel = new MessageChannel()
    channel.port1.onmessage = () => {
      channel.port1.close()
      resume()
    }
    channel.port2.postMessage(null)
  })
}

export interface SliceControl {
  /** False once the work is no longer wanted: it then stops at its next turn. */
  stillWanted?: () => boolean
  /** Told how many items are done whenever the work yields. */
  onProgress?: (done: number) => void
}

/**
 * Runs `body` for 0 … count-1 in slices of about `sliceMs`, yielding to the
 * page between them; false once `stillWanted` says no at a slice boundary.
 * The clock is read about every millisecond: after every step while the steps
 * are slow (a script), after up to 256 steps while they are fast.
 */
export async function runSliced(
  count: number,
  body: (i: number) => void,
  { stillWanted = () => true, onProgress = () => {} }: SliceControl = {},
  sliceMs = WORK_SLICE_MS,
): Promise<boolean> {
  let lastCheck = performance.now()
  let sliceStart = sliceStartFor(lastCheck)
  let stride = 1
  let countdown = 1
  for (let i = 0; i < count; i++) {
    if (--countdown === 0) {
      const now = look()
      stride = now - lastCheck < 0.5 ? Math.min(stride * 2, 256) : Math.max(stride >> 1, 1)
      countdown = stride
      lastCheck = now
      if (now - sliceStart > sliceMs) {
        onProgress(i)
        await yieldToPage()
        if (!stillWanted()) return false
        sliceStart = lastCheck = freshSlice()
      }
    }
    body(i)
  }
  return true
}

/** Runs `body` on every item in order, yielding to the page about every WORK_SLICE_MS. */
export async function forEachSliced<T>(
  items: readonly T[],
  body: (item: T, index: number) => void,
): Promise<void> {
  await runSliced(items.length, (i) => body(items[i] as T, i))
}

/** Runs a search that pauses now and then (a generator) to its end, without a turn for the page. */
export function runToEnd<T>(steps: Generator<void, T, void>): T {
  for (;;) {
    const step = steps.next()
    if (step.done) return step.value
  }
}

/**
 * Runs a search that pauses now and then (a generator) to its end. It answers
 * at once when the search ends within `sliceMs`; otherwise it yields to the
 * page after every slice of that length and answers a promise, of null once
 * `stillWanted` says no after a slice (the search then goes no further).
 */
export function finishSliced<T>(
  steps: Generator<void, T, void>,
  sliceMs: number,
  stillWanted: () => boolean = () => true,
): T | Promise<T | null> {
  const sliceStart = sliceStartFor(performance.now())
  for (;;) {
    const step = steps.next()
    if (step.done) return step.value
    if (look() - sliceStart > sliceMs) return finishLater(steps, sliceMs, stillWanted)
  }
}

async function finishLater<T>(
  steps: Generator<void, T, void>,
  sliceMs: number,
  stillWanted: () => boolean,
): Promise<T | null> {
  for (;;) {
    await yieldToPage()
    if (!stillWanted()) return null
    const sliceStart = freshSlice()
    for (;;) {
      const step = steps.next()
      if (step.done) return step.value
      if (look() - sliceStart > sliceMs) break
    }
  }
}
