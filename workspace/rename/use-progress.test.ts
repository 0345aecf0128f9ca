import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useProgress } from './use-progress'

beforeEach(() => {
  setActivePinia(createPinia())
  vi.useFakeTimers({ now: 1_700_000_000_000 })
})
afterEach(() => vi.useRealTimers())

type Step =
  | { at: number; answers: number }
  | { at: number; finish: 'success' | 'exception' }
  | {
      at: number
      shows: { processed: number; percent: number; speed: string; left: string }
    }

/** Runs a batch of `total` through the panel: answers, finishes and looks, each at its time in ms. */
async function script(total: number, steps: readonly Step[]) {
  const panel = useProgress()
  panel.begin(total)
  panel.start(total)
  let now = 0
  for (const step of steps) {
    await vi.advanceTimersByTimeAsync(step.at - now)
    now = step.at
    if ('answers' in step) for (let i = 0; i < step.answers; i++) panel.countSuccess()
    else if ('finish' in step) panel.finish(step.finish)
    else {
      const { processed, percent, speedText, timeLeftText } = panel.progress
      expect({ at: step.at, processed, percent, speed: speedText, left: timeLeftText }).toEqual({
        at: step.at,
        ...step.shows,
      })
    }
  }
  return panel
}

describe('the progress figures', () => {
  it.each([
    {
      case: 'answers that come steadily',
      total: 100,
      steps: [
        { at: 0, shows: { processed: 0, percent: 0, speed: '0.00', left: '计算中...' } },
        { at: 500, answers: 10 },
        { at: 1000, shows: { processed: 10, percent: 10, speed: '10.00', left: '9秒' } },
        { at: 1500, answers: 40 },
        { at: 2000, shows: { processed: 50, percent: 50, speed: '25.00', left: '2秒' } },
        { at: 2500, answers: 50 },
        { at: 2500, finish: 'success' as const },
        { at: 2500, shows: { processed: 100, percent: 100, speed: '40.00', left: '0秒' } },
        { at: 9000, shows: { processed: 100, percent: 100, speed: '40.00', left: '0秒' } },
      ],
    },
    {
      case: 'a run that ends within its first second',
      total: 4,
      steps: [
        { at: 200, answers: 3 },
        { at: 250, finish: 'exception' as const },
        { at: 250, shows: { processed: 3, percent: 75, speed: '12.00', left: '0秒' } },
      ],
    },
  ])('$case', async ({ total, steps }) => {
    await script(total, steps)
  })

  it('follows the answers when the timers run late', async () => {
    const panel = useProgress()
    panel.begin(20_000)
    panel.start(20_000)
    // The clock moves on, the timers do not fire: a page held by its answers.
    vi.setSystemTime(Date.now() + 2000)
    for (let i = 0; i < 6000; i++) panel.countSuccess()
    vi.setSystemTime(Date.now() + 1000)
    panel.countSuccess()
    expect(panel.progress).toMatchObject({
      processed: 6001,
      percent: 30,
      speedText: '2000.33',
      timeLeftText: '7秒',
    })
  })

  it('starts every run from nothing, not from the figures of the last one', async () => {
    const panel = await script(10, [
      { at: 1000, answers: 10 },
      { at: 1000, finish: 'success' },
    ])
    expect(panel.progress.speedText).toBe('10.00')
    panel.begin(20_000)
    expect(panel.progress).toMatchObject({
      processed: 0,
      percent: 0,
      total: 20_000,
      status: '',
      speedText: '0.00',
      timeLeftText: '计算中...',
    })
  })
})
