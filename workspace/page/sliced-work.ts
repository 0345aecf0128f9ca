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
