// Renaming on disk. Execute, undo and redo take one road: their renames become
// a plan (chains wait, cycles go through a temporary name), the plan runs with
// every independent rename in flight at once, and each file ends with one
// outcome. The file list and the history then follow where every file is.

import type { ShallowRef } from 'vue'
import { renameFileThen } from '../host'
import { useFileStore } from '../list/file-store'
import { useHistoryStore } from './history-store'
import { errorText } from '../errors'
import type { RowNotes } from '../preview/conflicts'
import { Locations } from '../paths/locations'
import { hostPathStyle, reduceSlashRuns } from '../paths/path-style'
import {
  endName,
  planRenames,
  runRenamePlan,
  type RenameOutcome,
  type RenameRequest,
} from './rename-plan'
import { failureLines, outcomeReason } from './rename-report'
import { confirmWarning, toast } from '../page/toast'
import { useProgress } from './use-progress'
import { isChanged, type PreviewRow, type RenameOperation, type RenameRecord } from '../types'

export { formatTimeLeft, PANEL_HIDE_DELAY_MS, TICKER_INTERVAL_MS } from './use-progress'

export interface ExecutionOptions {
  preview: Readonly<ShallowRef<readonly PreviewRow[]>>
  /** The conflicts the preview found for its rows. */
  rowNotes?: Readonly<ShallowRef<RowNotes>>
  /** The outcome of the latest preview pass, once it has settled. */
  settledPreview?: () => Promise<unknown>
}

/** A temporary name that nobody would choose: hidden, and marked as the program's. */
function randomTemporaryName(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(6))
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')
  return `.quorrel-${hex}.tmp`
}

/** Where the file of each request is now, for the requests whose file moved. */
function movedRecords(
  requests: readonly RenameRequest[],
  outcomes: readonly RenameOutcome[],
): RenameRecord[] {
  const moved: RenameRecord[] = []
  requests.forEach((request, i) => {
    const name = endName(request, outcomes[i] as RenameOutcome)
    if (name !== request.oldName)
      moved.push({ path: request.path, oldName: request.oldName, newName: name })
  })
  return moved
}

export function useExecution({ preview, rowNotes, settledPreview }: ExecutionOptions) {
  const fileStore = useFileStore()
  const historyStore = useHistoryStore()
  const panel = useProgress()

  // A double click must not send every rename twice: a run starts only when
  // the previous one has had all its answers.
  let running = false

  async function exclusively(run: () => Promise<void>): Promise<void> {
    if (running) return
    running = true
    try {
      await run()
    } finally {
      running = false
    }
  }

  /**
   * Temporary names for a run: none that a listed file of the folder has (the
   * disk refuses one that exists, and the plan then asks again).
   */
  function temporaryNames(requests: readonly RenameRequest[]) {
    let listed: Locations<true> | undefined
    return (request: number): string => {
      if (!listed) {
        listed = new Locations(hostPathStyle())
        for (const file of fileStore.files) listed.set(file.path, file.name, true)
      }
      const { path } = requests[request] as RenameRequest
      let name = randomTemporaryName()
      while (listed.has(path, name)) name = randomTemporaryName()
      return name
    }
  }

  /**
   * The one road to disk: every request's outcome, and the records of the
   * files that moved, which the file list has taken already.
   */
  async function renameOnDisk(requests: readonly RenameRequest[]) {
    panel.start(requests.length)
    const outcomes = await runRenamePlan(requests, planRenames(requests, hostPathStyle()), {
      rename: (path, from, to, settled) =>
        renameFileThen(reduceSlashRuns(path + '/' + from), to, settled),
      temporaryName: temporaryNames(requests),
      onRenamed: panel.countSuccess,
    })
    const moved = movedRecords(requests, outcomes)
    fileStore.updateFiles(moved)
    return { outcomes, moved }
  }

  /**
   * The renames to send: the changed rows, once the user has agreed to leave
   * the conflicting ones alone. They are taken before the question, since a
   * preview pass writes the new names of the rows it keeps.
   */
  async function requestsToSend(): Promise<RenameRequest[] | null> {
    // Never rename from a pass that has not finished: wait for it, visibly.
    panel.waitForPreview(true)
    try {
      await settledPreview?.()
    } finally {
      panel.waitForPreview(false)
    }
    const notes = rowNotes?.value
    const toSend: RenameRequest[] = []
    const conflicting: string[] = []
    for (const row of preview.value) {
      if (!isChanged(row)) continue
      const note = notes?.get(row)
      if (note?.kind === 'conflict') conflicting.push(`${row.path}/${row.name}（${note.reason}）`)
      else toSend.push({ path: row.path, oldName: row.name, newName: row.newName })
    }
    if (toSend.length + conflicting.length === 0) {
      toast.warning('没有可重命名的文件')
      return null
    }
    if (conflicting.length === 0) return toSend
    if (toSend.length === 0) {
      toast.warning('以下文件的新名称存在冲突，未重命名任何文件：\n' + conflicting.join('\n'))
      return null
    }
    const proceed = await confirmWarning(
      `${conflicting.length} 个文件的新名称存在冲突，它们将保持原名。是否重命名其余 ${toSend.length} 个文件？`,
      '提示',
    )
    return proceed ? toSend : null
  }

  function executeBatch(): Promise<void> {
    return exclusively(async () => {
      let requests: RenameRequest[] | null
      try {
        requests = await requestsToSend()
      } catch (error) {
        toast.error(`执行失败: ${errorText(error)}`)
        return
      }
      if (requests === null) return

      panel.begin(requests.length)
      try {
        const { outcomes, moved } = await renameOnDisk(requests)
        if (moved.length > 0) historyStore.addNewOperation(moved)
        const failures = failureLines(requests, outcomes)
        if (failures.length === 0) {
          toast.success('重命名完成')
          panel.finish('success')
        } else {
          toast.warning('以下文件重命名失败：\n' + failures.join('\n'))
          panel.finish('exception')
        }
      } catch (error) {
        toast.error(`重命名操作失败: ${errorText(error)}`)
        panel.finish('exception')
      }
    })
  }

  /**
   * Sends an operation's records (each from `oldName` to `newName`) and sorts
   * them: those that arrived, and those that did not, each written as where
   * its file is now (`from`) and where it was going (`to`).
   */
  async function replay(
    operation: RenameOperation,
    texts: { success: string; failure: string; partial: string },
    settle: (arrived: number[], stayed: { index: number; now: string }[]) => void,
  ): Promise<void> {
    panel.begin(operation.length)
    try {
      const { outcomes } = await renameOnDisk(operation)
      const arrived: number[] = []
      const stayed: { index: number; now: string }[] = []
      operation.forEach((record, index) => {
        const outcome = outcomes[index] as RenameOutcome
        if (outcome.kind === 'renamed') arrived.push(index)
        else stayed.push({ index, now: endName(record, outcome) })
      })
      settle(arrived, stayed)
      if (stayed.length === 0) {
        toast.success(texts.success)
        panel.finish('success')
      } else {
        const lines = stayed.map(({ index }) => {
          const record = operation[index] as RenameRecord
          const reason = outcomeReason(operation, record, outcomes[index] as RenameOutcome)
          return `${record.path}/${record.oldName}（${reason}）`
        })
        toast.error(`${texts.failure}: ${errorText(new Error(texts.partial))}\n${lines.join('\n')}`)
        panel.finish('exception')
      }
    } catch (error) {
      toast.error(`${texts.failure}: ${errorText(error)}`)
      panel.finish('exception')
    }
  }

  function undoBatch(): Promise<void> {
    return exclusively(async () => {
      const operation = historyStore.getLastOperation()
      if (!operation) return
      // The history keeps records forward: a record that stayed is still to be
      // undone from wherever its file is now.
      await replay(
        operation,
        { success: '撤销成功', failure: '撤销失败', partial: '部分文件撤销失败' },
        (arrived, stayed) => {
          // Frozen here, so that the history keeps them as they are instead of copying.
          const forward = (index: number, now: string): RenameRecord => {
            const record = operation[index] as RenameRecord
            return Object.freeze({ path: record.path, oldName: record.newName, newName: now })
          }
          historyStore.settleUndo(
            arrived.map((index) => forward(index, (operation[index] as RenameRecord).oldName)),
            stayed.map(({ index, now }) => forward(index, now)),
          )
        },
      )
    })
  }

  function redoBatch(): Promise<void> {
    return exclusively(async () => {
      const operation = historyStore.getNextOperation()
      if (!operation) return
      await replay(
        operation,
        { success: '重做成功', failure: '重做失败', partial: '部分文件重做失败' },
        (arrived, stayed) => {
          historyStore.settleRedo(
            arrived.map((index) => operation[index] as RenameRecord),
            stayed.map(({ index, now }) => ({
              ...(operation[index] as RenameRecord),
              oldName: now,
            })),
          )
        },
      )
    })
  }

  return {
    progress: panel.progress,
    executeBatch,
    undoBatch,
    redoBatch,
    isRunning: () => running,
  }
}
