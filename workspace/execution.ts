// Renaming on disk: every changed preview row is sent to the host at once,
// while the progress panel shows the share done, the speed and the time left.
// Each executed batch becomes one operation in the history, which undo and
// redo send back and forth through the same command.

import { getCurrentScope, onScopeDispose, reactive, type ShallowRef } from 'vue'
import { renameFile } from './host'
import { useFileStore } from './file-store'
import { useHistoryStore } from './history-store'
import { errorText } from './errors'
import { isChanged } from './preview'
import { toast } from './toast'
import type { PreviewRow, RenameOperation, RenameRecord } from './types'

export const TICKER_INTERVAL_MS = 1000
export const PANEL_HIDE_DELAY_MS = 1500

export type ProgressStatus = '' | 'success' | 'exception'

/** The time-left text for `left` seconds. */
export function formatTimeLeft(left: number): string {
  if (left < 1) return '不到1秒'
  if (left < 60) return `${Math.ceil(left)}秒`
  if (left < 3600) return `${Math.floor(left / 60)}分${Math.ceil(left % 60)}秒`
  return `${Math.floor(left / 3600)}小时${Math.floor((left % 3600) / 60)}分钟`
}

/**
 * The path sent to the host: runs of "/" become one "/", except that a leading
 * "//" (a network share such as //server/share) stays as it is.
 */
export function reduceSlashRuns(fullPath: string): string {
  const share = /^\/{2,}/.exec(fullPath)
  const rest = share ? fullPath.slice(share[0].length) : fullPath
  return (share ? '//' : '') + rest.replace(/\/{2,}/g, '/')
}

/**
 * How often the panel shows the count of a run in flight: with the ticker.
 * Every redraw animates the bar, and frames drawn while thousands of answers
 * arrive slow the run itself down (several times over at 250 ms).
 */
export const PROGRESS_REDRAW_MS = 1000

const percentOf = (processed: number, total: number) => Math.round((processed / total) * 100)

export interface ExecutionOptions {
  preview: Readonly<ShallowRef<readonly PreviewRow[]>>
  /** Brings the preview up to date before its rows are read. */
  flushPreview?: () => void
}

export function useExecution({ preview, flushPreview }: ExecutionOptions) {
  const fileStore = useFileStore()
  const historyStore = useHistoryStore()

  const progress = reactive({
    processing: false,
    percent: 0,
    status: '' as ProgressStatus,
    processed: 0,
    total: 0,
    startTime: 0,
    speedText: '0.00',
    timeLeftText: '计算中...',
  })

  // Each answer arrives on its own; drawing the panel for every one would
  // redraw it thousands of times in a large batch, so the count reaches the
  // panel every PROGRESS_REDRAW_MS and once more when the run ends.
  let processedSoFar = 0
  let displayRequested = false

  let ticker: ReturnType<typeof setInterval> | undefined
  let hideTimer: ReturnType<typeof setTimeout> | undefined
  // A double click must not send every rename twice: a run starts only when
  // the previous one has had all its answers.
  let running = false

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

  function beginRun(total: number): void {
    clearTimeout(hideTimer)
    progress.processing = true
    progress.percent = 0
    progress.status = ''
    progress.processed = 0
    processedSoFar = 0
    progress.total = total
    progress.startTime = 0
  }

  function startTicker(): void {
    progress.startTime = Date.now()
    clearInterval(ticker)
    ticker = setInterval(tick, TICKER_INTERVAL_MS)
  }

  function stopTicker(): void {
    clearInterval(ticker)
    ticker = undefined
  }

  function hidePanelLater(): void {
    clearTimeout(hideTimer)
    hideTimer = setTimeout(() => {
      progress.processing = false
    }, PANEL_HIDE_DELAY_MS)
  }

  function showProcessed(): void {
    displayRequested = false
    progress.processed = processedSoFar
    progress.percent = percentOf(processedSoFar, progress.total)
  }

  function countSuccess(): void {
    processedSoFar++
    if (displayRequested) return
    displayRequested = true
    setTimeout(showProcessed, PROGRESS_REDRAW_MS)
  }

  async function executeBatch(): Promise<void> {
    if (running) return
    running = true
    try {
      await runExecute()
    } finally {
      running = false
    }
  }

  async function runExecute(): Promise<void> {
    let rows: PreviewRow[]
    let answers: Promise<boolean>[]
    try {
      beginRun(0)
      flushPreview?.()
      rows = preview.value.filter(isChanged)
      progress.total = rows.length
      if (rows.length === 0) {
        toast.warning('没有可重命名的文件')
        progress.processing = false
        return
      }
      startTicker()
      answers = rows.map((row) =>
        renameFile(reduceSlashRuns(row.path + '/' + row.name), row.newName).then(
          () => {
            countSuccess()
            return true
          },
          () => false,
        ),
      )
    } catch (error) {
      stopTicker()
      toast.error(`执行失败: ${errorText(error)}`)
      progress.processing = false
      return
    }

    try {
      const succeeded = await Promise.all(answers)
      stopTicker()
      showProcessed()
      const operation: RenameRecord[] = []
      const failedLines: string[] = []
      rows.forEach((row, index) => {
        if (succeeded[index]) {
          operation.push({ oldName: row.name, newName: row.newName, path: row.path })
        } else {
          failedLines.push(row.path + '/' + row.name)
        }
      })
      if (failedLines.length === 0) {
        recordOperation(operation)
        toast.success('重命名完成')
        progress.status = 'success'
      } else {
        toast.warning('以下文件重命名失败：\n' + failedLines.join('\n'))
        if (operation.length > 0) recordOperation(operation)
        progress.status = 'exception'
      }
    } catch (error) {
      stopTicker()
      toast.error(`重命名操作失败: ${errorText(error)}`)
      progress.status = 'exception'
    }
    hidePanelLater()
  }

  function recordOperation(operation: RenameOperation): void {
    historyStore.addNewOperation(operation)
    fileStore.updateFiles(operation)
  }

  /** Sends one operation's records (from `oldName` to `newName`); true when all were renamed. */
  async function sendOperation(operation: RenameOperation): Promise<boolean> {
    beginRun(operation.length)
    startTicker()
    const answers = operation.map((record) =>
      renameFile(record.path + '/' + record.oldName, record.newName, {
        newPath: record.path + '/' + record.newName,
        oldName: record.oldName,
      }).then(
        () => {
          fileStore.renameEntry(record.path, record.oldName, record.newName)
          countSuccess()
          return true
        },
        () => false,
      ),
    )
    const succeeded = await Promise.all(answers)
    showProcessed()
    return succeeded.every(Boolean)
  }

  async function replay(
    operation: RenameOperation | undefined,
    onSuccess: () => void,
    texts: { success: string; failure: string; partial: string },
  ): Promise<void> {
    if (!operation || running) return
    running = true
    try {
      if (await sendOperation(operation)) {
        onSuccess()
        progress.status = 'success'
        toast.success(texts.success)
      } else {
        progress.status = 'exception'
        toast.error(`${texts.failure}: ${errorText(new Error(texts.partial))}`)
      }
    } catch (error) {
      progress.status = 'exception'
      toast.error(`${texts.failure}: ${errorText(error)}`)
    } finally {
      stopTicker()
      hidePanelLater()
      running = false
    }
  }

  function undoBatch(): Promise<void> {
    return replay(historyStore.getLastOperation(), historyStore.undo, {
      success: '撤销成功',
      failure: '撤销失败',
      partial: '部分文件撤销失败',
    })
  }

  function redoBatch(): Promise<void> {
    return replay(historyStore.getNextOperation(), historyStore.redo, {
      success: '重做成功',
      failure: '重做失败',
      partial: '部分文件重做失败',
    })
  }

  if (getCurrentScope()) {
    onScopeDispose(() => {
      stopTicker()
      clearTimeout(hideTimer)
    })
  }

  return {
    progress,
    executeBatch,
    undoBatch,
    redoBatch,
    isRunning: () => running,
  }
}
