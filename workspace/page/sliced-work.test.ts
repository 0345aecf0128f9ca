import { afterEach, describe, expect, it, vi } from 'vitest'
import { finishSliced, forEachSliced } from './sliced-work'

/** A search of `count` steps that notes how far it got. */
function* counting(count: number, reached: { steps: number }): Generator<void, string, void> {
  for (let i = 0; i < count; i++) {
    reached.steps++
    yield
  }
  return 'done'
}

/** A clock that moves `stepMs` at every reading. */
const movingClock = (stepMs: number) => {
  let now = 0
  vi.spyOn(performance, 'now').mockImplementation(() => (now += stepMs))
}

afterEach(() => vi.restoreAllMocks())

describe('finishSliced', () => {
  it('answers at once, without a turn for the page, when the search fits in a slice', () => {
    movingClock(0)
    const reached = { steps: 0 }
    expect(finishSliced(counting(5000, reached), 50)).toBe('done')
    expect(reached.steps).toBe(5000)
  })

  it('gives the page turns between slices and ends with the outcome', async () => {
    movingClock(20)
    const reached = { steps: 0 }
    const timeout = vi.spyOn(globalThis, 'setTimeout')
    const answer = finishSliced(counting(10, reached), 50)
    // Three readings of 20 ms make the first slice longer than 50 ms.
    expect(answer).toBeInstanceOf(Promise)
    expect(reached.steps).toBe(3)
    expect(await answer).toBe('done')
    expect(reached.steps).toBe(10)
    expect(timeout.mock.calls.length).toBeGreaterThan(1)
  })

  it('stops at the first turn after it is no longer wanted, and goes no further', async () => {
    movingClock(20)
    const reached = { steps: 0 }
    let wanted = true
    const answer = finishSliced(counting(100, reached), 50, () => wanted)
    wanted = false
    expect(await answer).toBeNull()
    expect(reached.steps).toBe(3)
  })
})

describe('searches run one after another in a turn', () => {
  it('share one slice: the second takes only what the first left', async () => {
    movingClock(5)
    const first = { steps: 0 }
    expect(finishSliced(counting(4, first), 50)).toBe('done')
    const second = { steps: 0 }
    const answer = finishSliced(counting(100, second), 50)
    expect(answer).toBeInstanceOf(Promise)
    // The first's slice began at 5 ms; the second stops once the clock passes 55 ms
    // (alone, it would have gone on to 11 steps, past 80 ms).
    expect(second.steps).toBe(6)
    expect(await answer).toBe('done')
  })
})

describe('forEachSliced', () => {
  it('visits every item once, in order, across its turns', async () => {
    movingClock(20)
    const items = Array.from({ length: 2000 }, (_, i) => i)
    const seen: number[] = []
    const timeout = vi.spyOn(globalThis, 'setTimeout')
    await forEachSliced(items, (item, index) => seen.push(item * 10 + (index === item ? 0 : 1)))
    expect(seen).toEqual(items.map((i) => i * 10))
    expect(timeout).toHaveBeenCalled()
  })
})
