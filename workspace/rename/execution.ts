// Renaming on disk. Execute, undo and redo take one road (`runBatch`): their
// renames become a plan (chains wait, cycles go through a temporary name),
// the host journals the plan, the plan runs with every independent rename in
// flight at once, each file ends with one outcome, and the file list and the
// history then follow where every file is. One run at a time, for the whole
// program.

import type { ShallowRef } from 'vue'
import {
  journalBegin,
  journalEnd,
  moveFileThen,
  type BatchKind,
  type JournalFile,
  type JournalPlan,
} from '../host'
import { useFileStore } from '../list/file-store'
import { useHistoryStore } from './history-store'
import { errorText } from '../errors'
import type { RowNotes } from '../preview/conflicts'
import type { PassOutcome } from '../preview/preview'
import { Locations } from '../paths/locations'
import { hostPathStyle } from '../paths/path-style'
import {
  endName,
  parkingName,
  planningSteps,
  type PlanStep,
  runRenamePlan,
  type RenameOutcome,
  type RenamePlan,
  type RenameRequest,
} from './rename-plan'
import { boundedLines, failureLines } from './rename-report'
import { confirmWarning, toast } from '../page/toast'
import { useRunGuard } from '../page/run-guard'
import {
  afterQueuedTasks,
  finishSliced,
  pausesAfter,
  runToEnd,
  WORK_SLICE_MS,
} from '../page/sliced-work'
import { useProgress } from './use-progress'
import {
  isChanged,
  type FileEntry,
  type PreviewRow,
  type RenameOperation,
  type RenameRecord,
} from '../types'

export { formatTimeLeft, PANEL_HIDE_DELAY_MS, TICKER_INTERVAL_MS } from './use-progress'

export interface ExecutionOptions {
  preview: Readonly<ShallowRef<readonly PreviewRow[]>>
  /** The conflicts the preview found for its rows. */
  rowNotes?: Readonly<ShallowRef<RowNotes>>
  /** The outcome of the latest preview pass, once it has settled. */
  settledPreview?: () => Promise<PassOutcome>
  /** How many preview passes have begun: a pass writes the new names into the rows. */
  passesStarted?: () => number
}

/**
 * A temporary name that nobody would choose: hidden, and marked as the
 * program's (".qr", 6 hexadecimal digits, ".tmp"). It is 13 characters, what
 * one long-name entry of a FAT folder holds, so that a file parked takes as
 * many entries as a short name does. The FUSE FAT driver (fusefat), on taking
 * away an entry that spans two clusters of the folder, writes its second part
 * into the cluster that lies after the first on disk, another file's data.
 * Names of 14 to 26 characters take three entries and come to span clusters in
 * a folder whose names take two; names of 13 or fewer keep them aligned.
 */
function randomTemporaryName(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(3))
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')
  return `.qr${hex}.tmp`
}

/**
 * Where the file of each request is now, for the requests whose file moved;
 * pausing (yielding) every ITEMS_PER_PAUSE requests.
 */
function* movedRecordSteps(
  requests: readonly RenameRequest[],
  outcomes: readonly RenameOutcome[],
): Generator<void, RenameRecord[], void> {
  const moved: RenameRecord[] = []
  for (let i = 0; i < requests.length; i++) {
    const request = requests[i] as RenameRequest
    const name = endName(request, outcomes[i] as RenameOutcome)
    // Frozen here, so that the history keeps them as they are instead of copying.
    if (name !== request.oldName)
      moved.push(Object.freeze({ path: request.path, oldName: request.oldName, newName: name }))
    if (pausesAfter(i)) yield
  }
  return moved
}

/**
 * The plan as the journal keeps it: one record per request (its folder once
 * for all the requests of that folder), and the plan's steps in an order in
 * which each comes after the step it waits for, so that recovery can make
 * them one by one.
 */
export function journalPlan(
  requests: readonly RenameRequest[],
  plan: RenamePlan,
  parkedAs: (request: number) => string,
): JournalPlan {
  return runToEnd(journalPlanSteps(requests, plan, parkedAs))
}

/** journalPlan, pausing (yielding) every ITEMS_PER_PAUSE requests or steps of each pass. */
function* journalPlanSteps(
  requests: readonly RenameRequest[],
  plan: RenamePlan,
  parkedAs: (request: number) => string,
): Generator<void, JournalPlan, void> {
  const folders: string[] = []
  const folderIndex = new Map<string, number>()
  const files: JournalFile[] = []
  for (let i = 0; i < requests.length; i++) {
    const { path, oldName, newName } = requests[i] as RenameRequest
    let folder = folderIndex.get(path)
    if (folder === undefined) {
      folder = folders.push(path) - 1
      folderIndex.set(path, folder)
    }
    files.push([folder, oldName, folder, newName, ''])
    if (pausesAfter(i)) yield
  }
  const waiting = new Map<number, number[]>()
  const order: number[] = []
  for (let index = 0; index < plan.length; index++) {
    const step = plan[index] as PlanStep
    if (pausesAfter(index)) yield
    if (step.kind === 'park') (files[step.request] as JournalFile)[4] = parkedAs(step.request)
    if (step.after === null) {
      order.push(index)
      continue
    }
    const list = waiting.get(step.after)
    if (list) list.push(index)
    else waiting.set(step.after, [index])
  }
  // Steps that wait for nothing first, then each step after the one it waits for.
  for (let next = 0; next < order.length; next++) {
    for (const after of waiting.get(order[next] as number) ?? []) order.push(after)
    if (pausesAfter(next)) yield
  }
  const requestOrder: number[] = []
  for (let i = 0; i < order.length; i++) {
    requestOrder.push((plan[order[i] as number] as PlanStep).request)
    if (pausesAfter(i)) yield
  }
  return { folders, files, order: requestOrder }
}

/** Runs a search that pauses (a generator) to its end, letting the page draw between slices. */
async function finishDrawing<T>(steps: Generator<void, T, void>): Promise<T> {
  return (await finishSliced(steps, WORK_SLICE_MS)) as T
}

/** `items.map(map)`, pausing (yielding) every ITEMS_PER_PAUSE items. */
function* mappedSteps<T, U>(items: readonly T[], map: (item: T) => U): Generator<void, U[], void> {
  const mapped = new Array<U>(items.length)
  for (let i = 0; i < items.length; i++) {
    mapped[i] = map(items[i] as T)
    if (pausesAfter(i)) yield
  }
  return mapped
}

/** The rows of a pass as execute takes them: to rename, in conflict, or lacking metadata. */
interface SortedRows {
  toSend: RenameRequest[]
  /** "folder/name（reason）" of each row left alone. */
  conflicting: string[]
  lacking: string[]
}

/** Sorts the changed rows by their notes, pausing (yielding) every ITEMS_PER_PAUSE rows. */
function* rowSortingSteps(
  rows: readonly PreviewRow[],
  notes: RowNotes | undefined,
): Generator<void, SortedRows, void> {
  const sorted: SortedRows = { toSend: [], conflicting: [], lacking: [] }
  for (let i = 0; i < rows.length; i++) {
    if (pausesAfter(i)) yield
    const row = rows[i] as PreviewRow
    const note = notes?.get(row)
    // A file that lacks metadata keeps its name, and is counted apart.
    if (note?.kind === 'missing') sorted.lacking.push(`${row.path}/${row.name}（${note.reason}）`)
    else if (!isChanged(row)) continue
    else if (note?.kind === 'conflict') {
      sorted.conflicting.push(`${row.path}/${row.name}（${note.reason}）`)
    } else sorted.toSend.push({ path: row.path, oldName: row.name, newName: row.newName })
  }
  return sorted
}

/** Whether a file of the batch was left under a temporary name. */
const leftParked = (outcomes: readonly RenameOutcome[]) =>
  outcomes.some((outcome) => outcome.kind === 'parked')

/** What a batch left: each request's outcome, and the records of the files that moved. */
interface BatchResult {
  outcomes: RenameOutcome[]
  moved: RenameRecord[]
}

/**
 * The records of a replayed operation whose file arrived, and those still to
 * replay, each written from where its file is now; pausing (yielding) every
 * ITEMS_PER_PAUSE records.
 */
function* replayedRecordSteps(
  operation: RenameOperation,
  requests: readonly RenameRequest[],
  outcomes: readonly RenameOutcome[],
  remaining: Replay['remaining'],
): Generator<void, { replayed: RenameRecord[]; left: RenameRecord[] }, void> {
  const replayed: RenameRecord[] = []
  const left: RenameRecord[] = []
  for (let i = 0; i < operation.length; i++) {
    const record = operation[i] as RenameRecord
    const outcome = outcomes[i] as RenameOutcome
    if (outcome.kind === 'renamed') replayed.push(record)
    else left.push(remaining(record, endName(requests[i] as RenameRequest, outcome)))
    if (pausesAfter(i)) yield
  }
  return { replayed, left }
}

/** How undo and redo replay an operation of the history, whose records run forward. */
interface Replay {
  kind: 'undo' | 'redo'
  texts: { success: string; failure: string; partial: string }
  take: () => RenameOperation | undefined
  /** The rename that the record asks for in this direction. */
  request: (record: RenameRecord) => RenameRequest
  /** The record still to replay, for a file that is now at `now`. */
  remaining: (record: RenameRecord, now: string) => RenameRecord
  settle: (replayed: RenameOperation, remaining: RenameOperation) => void
}

export function useExecution({
  preview,
  rowNotes,
  settledPreview,
  passesStarted,
}: ExecutionOptions) {
  const fileStore = useFileStore()
  const historyStore = useHistoryStore()
  const panel = useProgress()
  const guard = useRunGuard()

  /**
   * Temporary names for a run: none that a listed file of the folder has (the
   * disk refuses one that exists, and the plan then asks again). The first
   * name of each parked request is chosen before the run, for the journal.
   */
  function temporaryNames(requests: readonly RenameRequest[]) {
    let listed: Locations<true> | undefined
    // Every listed file's place, pausing (yielding) every ITEMS_PER_PAUSE files.
    function* listingSteps(): Generator<void, Locations<true>, void> {
      const files = fileStore.files
      const places = new Locations<true>(hostPathStyle())
      for (let i = 0; i < files.length; i++) {
        const file = files[i] as FileEntry
        places.set(file.path, file.name, true)
        if (pausesAfter(i)) yield
      }
      return (listed = places)
    }
    const first = new Map<number, string>()
    const fresh = (request: number): string => {
      listed ??= runToEnd(listingSteps())
      const { path, oldName } = requests[request] as RenameRequest
      let name = randomTemporaryName()
      while (listed.has(path, parkingName(oldName, name))) name = randomTemporaryName()
      // Two files of the batch never park under one name.
      listed.set(path, parkingName(oldName, name), true)
      return name
    }
    const firstName = (request: number): string => {
      let name = first.get(request)
      if (name === undefined) first.set(request, (name = fresh(request)))
      return name
    }
    return {
      /** Reads the list's places ahead, in slices: a batch that parks files needs them. */
      listingSteps,
      /** Where the request parks first, relative to its folder. */
      parkedAs: (request: number) =>
        parkingName((requests[request] as RenameRequest).oldName, firstName(request)),
      next: (request: number, attempt: number) =>
        attempt === 0 ? firstName(request) : fresh(request),
    }
  }

  /**
   * The road of every batch: requests → plan → journal → run → outcomes →
   * file list → history (`record`) → journal closed. Fails only when the
   * journal cannot be written, before anything has moved.
   */
  async function runBatch(
    kind: BatchKind,
    requests: readonly RenameRequest[],
    record: (result: BatchResult) => void | Promise<void>,
  ): Promise<BatchResult> {
    const plan = await finishDrawing(
      planningSteps(requests, hostPathStyle(), fileStore.ignoresCase),
    )
    const temporary = temporaryNames(requests)
    // Parking steps come first in a plan.
    if (plan[0]?.kind === 'park') await finishDrawing(temporary.listingSteps())
    await journalBegin(
      kind,
      await finishDrawing(journalPlanSteps(requests, plan, temporary.parkedAs)),
    )
    panel.start(requests.length)
    const outcomes = await runRenamePlan(requests, plan, {
      rename: moveFileThen,
      temporaryName: temporary.next,
      onRenamed: panel.countSuccess,
    })
    // Every rename has answered: the host flushes the folders and closes the
    // journal while the page brings its list and history up to date. A file
    // left under a temporary name keeps the journal, to be offered at the next start.
    const ended = journalEnd(leftParked(outcomes)).catch((error) =>
      console.error('journal_end:', error),
    )
    // The call leaves with the end of this turn, not after the work below.
    await afterQueuedTasks()
    try {
      const result = { outcomes, moved: await finishDrawing(movedRecordSteps(requests, outcomes)) }
      await fileStore.updateFiles(result.moved)
      await record(result)
      return result
    } finally {
      await ended
    }
  }

  /**
   * The renames to send: the changed rows, once the user has agreed to leave
   * the conflicting ones and those that lack metadata alone; and how many
   * lack it. They are taken before the question, since a preview pass writes
   * the new names of the rows it keeps.
   */
  async function requestsToSend(): Promise<{ requests: RenameRequest[]; lacking: number } | null> {
    for (;;) {
      // Never rename from a pass that has not finished: wait for it, visibly.
      panel.waitForPreview(true)
      let outcome: PassOutcome | undefined
      try {
        outcome = await settledPreview?.()
      } finally {
        panel.waitForPreview(false)
      }
      // The page was left while its pass ran: its rows are not what the user last saw.
      if (outcome?.kind === 'left') return null
      const started = passesStarted?.()
      const sorting = rowSortingSteps(preview.value, rowNotes?.value)
      // Without word of the passes, the rows are read in one go.
      const rows = passesStarted ? await finishDrawing(sorting) : runToEnd(sorting)
      // A pass that began while the rows were read writes its names into them:
      // read them again, from that pass, once it has settled.
      if (started === passesStarted?.()) return confirmedRequests(rows)
    }
  }

  async function confirmedRequests({
    toSend,
    conflicting,
    lacking,
  }: SortedRows): Promise<{ requests: RenameRequest[]; lacking: number } | null> {
    if (toSend.length + conflicting.length + lacking.length === 0) {
      toast.warning('没有可重命名的文件')
      return null
    }
    const kept = { requests: toSend, lacking: lacking.length }
    if (conflicting.length + lacking.length === 0) return kept
    if (toSend.length === 0) {
      const heading =
        conflicting.length > 0
          ? '以下文件的新名称存在冲突，未重命名任何文件：'
          : '以下文件缺少元数据，未重命名任何文件：'
      toast.warning(heading + '\n' + boundedLines([...conflicting, ...lacking]).join('\n'))
      return null
    }
    const sentences = [
      conflicting.length > 0
        ? `${conflicting.length} 个文件的新名称存在冲突，它们将保持原名。`
        : '',
      lacking.length > 0 ? `${lacking.length} 个文件缺少元数据，将保持原名。` : '',
    ]
    const proceed = await confirmWarning(
      `${sentences.join('')}是否重命名其余 ${toSend.length} 个文件？`,
      '提示',
    )
    return proceed ? kept : null
  }

  async function execute(): Promise<void> {
    let toSend: Awaited<ReturnType<typeof requestsToSend>>
    try {
      toSend = await requestsToSend()
    } catch (error) {
      toast.error(`执行失败: ${errorText(error)}`)
      return
    }
    if (toSend === null) return
    const { requests, lacking } = toSend

    panel.begin(requests.length)
    try {
      const { outcomes } = await runBatch('execute', requests, ({ moved }) => {
        if (moved.length > 0) historyStore.addNewOperation(moved)
      })
      const failures = failureLines(requests, outcomes)
      if (failures.length === 0) {
        toast.success(
          lacking > 0 ? `重命名完成\n${lacking} 个文件缺少元数据，保持原名。` : '重命名完成',
        )
        panel.finish('success')
      } else {
        toast.warning('以下文件重命名失败：\n' + boundedLines(failures).join('\n'))
        panel.finish('exception')
      }
    } catch (error) {
      toast.error(`重命名操作失败: ${errorText(error)}`)
      panel.finish('exception')
    }
  }

  /**
   * Replays the operation on top of its stack in the replay's direction; the
   * records whose file arrived move to the other stack, the others stay,
   * each written from where its file is now.
   */
  async function replay({ kind, texts, take, request, remaining, settle }: Replay): Promise<void> {
    const operation = take()
    if (!operation) return
    panel.begin(operation.length)
    const requests = await finishDrawing(mappedSteps(operation, request))
    try {
      const { outcomes } = await runBatch(kind, requests, async ({ outcomes }) => {
        const { replayed, left } = await finishDrawing(
          replayedRecordSteps(operation, requests, outcomes, remaining),
        )
        settle(replayed, left)
      })
      const failures = failureLines(requests, outcomes)
      if (failures.length === 0) {
        toast.success(texts.success)
        panel.finish('success')
      } else {
        const lines = boundedLines(failures).join('\n')
        toast.error(`${texts.failure}: ${errorText(new Error(texts.partial))}\n${lines}`)
        panel.finish('exception')
      }
    } catch (error) {
      toast.error(`${texts.failure}: ${errorText(error)}`)
      panel.finish('exception')
    }
  }

  // Frozen here, so that the history keeps them as they are instead of copying.
  const record = (path: string, oldName: string, newName: string): RenameRecord =>
    Object.freeze({ path, oldName, newName })

  const UNDO: Replay = {
    kind: 'undo',
    texts: { success: '撤销成功', failure: '撤销失败', partial: '部分文件撤销失败' },
    take: () => historyStore.getLastOperation(),
    request: ({ path, oldName, newName }) => ({ path, oldName: newName, newName: oldName }),
    remaining: ({ path, oldName }, now) => record(path, oldName, now),
    settle: (undone, left) => historyStore.settleUndo(undone, left),
  }

  const REDO: Replay = {
    kind: 'redo',
    texts: { success: '重做成功', failure: '重做失败', partial: '部分文件重做失败' },
    take: () => historyStore.getNextOperation(),
    request: (forward) => forward,
    remaining: ({ path, newName }, now) => record(path, now, newName),
    settle: (redone, left) => historyStore.settleRedo(redone, left),
  }

  const executeBatch = () => guard.exclusively('execute', execute).then(() => undefined)
  const undoBatch = () => guard.exclusively('undo', () => replay(UNDO)).then(() => undefined)
  const redoBatch = () => guard.exclusively('redo', () => replay(REDO)).then(() => undefined)

  return { progress: panel.progress, executeBatch, undoBatch, redoBatch }
}
