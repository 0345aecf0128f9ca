// Work over a long list in slices, so that the page draws and hears input
// between them instead of standing still until the whole list is done.

/** How long a slice of such work runs before the page gets a turn. */
export const WORK_SLICE_MS = 30

/** The clock is read once per this many items: reading it costs more than most items. */
const ITEMS_PER_CLOCK_READ = 256

/** Lets the page draw and handle input and timers, then resumes. */
export const yieldToPage = (): Promise<void> => new Promise((resume) => setTimeout(resume, 0))

/** Runs `body` on every item in order, yielding to the page about every WORK_SLICE_MS. */
export async function forEachSliced<T>(
  items: readonly T[],
  body: (item: T, index: number) => void,
): Promise<void> {
  let sliceStart = performance.now()
  for (let i = 0; i < items.length; i++) {
    if (i % ITEMS_PER_CLOCK_READ === ITEMS_PER_CLOCK_READ - 1) {
      if (performance.now() - sliceStart > WORK_SLICE_MS) {
        await yieldToPage()
        sliceStart = performance.now()
      }
    }
    body(items[i] as T, i)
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
  const sliceStart = performance.now()
  for (;;) {
    const step = steps.next()
    if (step.done) return step.value
    if (performance.now() - sliceStart > sliceMs) return finishLater(steps, sliceMs, stillWanted)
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
    const sliceStart = performance.now()
    for (;;) {
      const step = steps.next()
      if (step.done) return step.value
      if (performance.now() - sliceStart > sliceMs) break
    }
  }
}
