// The progress panel of a run: the share done, the average speed and the time
// left, shown from the start of a run until shortly after its end. It lives
// as long as the program, so that the batch page, left and entered again
// while a run is in flight, shows that run.

import { defineStore } from 'pinia'
import { reactive } from 'vue'

export const TICKER_INTERVAL_MS = 1000
export const PANEL_HIDE_DELAY_MS = 1500

/**
 * How often the panel shows the count of a run in flight: with the ticker.
 * Every redraw animates the bar, and frames drawn while thousands of answers
 * arrive slow the run itself down (several times over at 250 ms).
 */
export const PROGRESS_REDRAW_MS = 1000

export type ProgressStatus = '' | 'success' | 'exception'

/** The time-left text for `left` seconds. */
export function formatTimeLeft(left: number): string {
  if (left < 1) return '不到1秒'
  if (left < 60) return `${Math.ceil(left)}秒`
  if (left < 3600) return `${Math.floor(left / 60)}分${Math.ceil(left % 60)}秒`
  return `${Math.floor(left / 3600)}小时${Math.floor((left % 3600) / 60)}分钟`
}

const percentOf = (processed: number, total: number) =>
  total === 0 ? 0 : Math.round((processed / total) * 100)

export const useProgress = defineStore('progress', () => {
  const progress = reactive({
    processing: false,
    percent: 0,
    status: '' as ProgressStatus,
    processed: 0,
    total: 0,
    startTime: 0,
    speedText: '0.00',
    timeLeftText: '计算中...',
    /** "执行" waits for the preview pass in flight before it reads the rows. */
    waitingForPreview: false,
  })

  // Each answer arrives on its own; drawing the panel for every one would
  // redraw it thousands of times in a large batch, so the count reaches the
  // panel every PROGRESS_REDRAW_MS and once more when the run ends.
  let processedSoFar = 0
  let displayRequested = false
  let ticker: ReturnType<typeof setInterval> | undefined
  let hideTimer: ReturnType<typeof setTimeout> | undefined

  function tick(): void {
    const elapsed = (Date.now() - progress.startTime) / 1000
    let speed = 0
    if (elapsed > 0) {
      speed = processedSoFar / elapsed
      progress.speedText = speed.toFixed(2)
    }
    progress.timeLeftText =
      speed > 0 ? formatTimeLeft((progress.total - processedSoFar) / speed) : '计算中...'
  }

  function showProcessed(): void {
    displayRequested = false
    progress.processed = processedSoFar
    progress.percent = percentOf(processedSoFar, progress.total)
  }

  /** Shows the panel for a new run; the speed and time left keep the last run's texts. */
  function begin(total = 0): void {
    clearTimeout(hideTimer)
    progress.processing = true
    progress.percent = 0
    progress.status = ''
    progress.processed = 0
    processedSoFar = 0
    progress.total = total
    progress.startTime = 0
  }

  /** Starts the clock and the ticker once the requests are about to go out. */
  function start(total: number): void {
    progress.total = total
    progress.startTime = Date.now()
    clearInterval(ticker)
    ticker = setInterval(tick, TICKER_INTERVAL_MS)
  }

  function countSuccess(): void {
    processedSoFar++
    if (displayRequested) return
    displayRequested = true
    setTimeout(showProcessed, PROGRESS_REDRAW_MS)
  }

  function stopTicker(): void {
    clearInterval(ticker)
    ticker = undefined
  }

  /** The run has all its answers: final figures, its status, and the panel hides later. */
  function finish(status: Exclude<ProgressStatus, ''>): void {
    stopTicker()
    showProcessed()
    progress.status = status
    clearTimeout(hideTimer)
    hideTimer = setTimeout(() => {
      progress.processing = false
    }, PANEL_HIDE_DELAY_MS)
  }

  function waitForPreview(waiting: boolean): void {
    progress.waitingForPreview = waiting
  }

  return { progress, begin, start, countSuccess, finish, waitForPreview }
})
