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
  // redraw it thousands of times in a large batch. The figures are written
  // together (count, share, speed and time left from one count at one
  // moment) by the ticker, and by an answer that comes PROGRESS_REDRAW_MS or
  // more after they were last written: a page busy with answers may run its
  // timers late, and the panel must still follow the disk.
  let processedSoFar = 0
  let shownAt = 0
  let started = false
  let ticker: ReturnType<typeof setInterval> | undefined
  let hideTimer: ReturnType<typeof setTimeout> | undefined

  function showFigures(now = Date.now()): void {
    shownAt = now
    progress.processed = processedSoFar
    progress.percent = percentOf(processedSoFar, progress.total)
    const elapsed = (now - progress.startTime) / 1000
    if (elapsed <= 0) return
    const speed = processedSoFar / elapsed
    progress.speedText = speed.toFixed(2)
    progress.timeLeftText =
      speed > 0 ? formatTimeLeft((progress.total - processedSoFar) / speed) : '计算中...'
  }

  /** Shows the panel for a new run, every figure at its start. */
  function begin(total = 0): void {
    clearTimeout(hideTimer)
    stopTicker()
    progress.processing = true
    progress.percent = 0
    progress.status = ''
    progress.processed = 0
    processedSoFar = 0
    progress.total = total
    progress.startTime = 0
    started = false
    progress.speedText = '0.00'
    progress.timeLeftText = '计算中...'
  }

  /** Starts the clock and the ticker once the requests are about to go out. */
  function start(total: number): void {
    progress.total = total
    progress.startTime = shownAt = Date.now()
    started = true
    clearInterval(ticker)
    ticker = setInterval(showFigures, TICKER_INTERVAL_MS)
  }

  function countSuccess(): void {
    processedSoFar++
    const now = Date.now()
    if (now - shownAt >= PROGRESS_REDRAW_MS) showFigures(now)
  }

  function stopTicker(): void {
    clearInterval(ticker)
    ticker = undefined
  }

  /**
   * The run has all its answers: its final count, its real average speed
   * (over the whole run, however short) and nothing left; its status, and
   * the panel hides later.
   */
  function finish(status: Exclude<ProgressStatus, ''>): void {
    stopTicker()
    progress.processed = processedSoFar
    progress.percent = percentOf(processedSoFar, progress.total)
    if (started) {
      const elapsed = Math.max(Date.now() - progress.startTime, 1) / 1000
      progress.speedText = (processedSoFar / elapsed).toFixed(2)
      progress.timeLeftText = '0秒'
    }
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
