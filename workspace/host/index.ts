// The page's one door to the host program. Everything that reaches the window
// shell, the file system or the native dialogs goes through this module.
//
// The host publishes one object on a Qt WebChannel; the calls to its commands
// travel in batches through the command bridge.

import {
  createCommandBridge,
  type BridgeTransport,
  type CallEntry,
  type SettleCall,
} from './command-bridge'

import type { MediaMetadata } from '@engine/metadata'
import { freshBatchName, journalMessages } from './journal-parts'

export type { SettleCall } from './command-bridge'

/**
 * Paths and names are the host's text of their bytes: valid UTF-8 as usual,
 * and each byte of a name that is not valid UTF-8 as the lone surrogate
 * U+DC80 + (byte - 0x80). Two names of different bytes are two texts; handed
 * back as they came, they reach the very bytes again. A path holding any other
 * lone surrogate names no bytes, and the host refuses it.
 */
export interface FileInfo {
  name: string
  path: string
  is_dir: boolean
  size: number
  modified_at: number
}

/** A sub-folder that could not be read, with the system's text; nothing of it is listed. */
export interface SkippedFolder {
  path: string
  error: string
}

/** What the host found below a folder. */
export interface FolderListing {
  files: FileInfo[]
  skipped: SkippedFolder[]
  /** The folders of the listing whose file system ignores letter case, as the records write them. */
  caseless: string[]
}

/** How far a listing has come: sent about every 100 ms while the host reads a long one. */
export interface ListingProgress {
  path: string
  count: number
}

export interface FileMetadata {
  size: number
  modified_at: number
}

export interface DialogFilter {
  name: string
  extensions: string[]
}

export interface OpenDialogOptions {
  directory?: boolean
  multiple?: boolean
  defaultPath?: string
  filters?: DialogFilter[]
  /** A save dialog: one file, which may not exist yet. */
  save?: boolean
  /** A rule file: the host then lets readRuleFile (or, saved, writeRuleFile) use the answer. */
  ruleFile?: boolean
}

export interface HostEvent<T = unknown> {
  event: string
  windowLabel: string
  payload: T
}

export type DragDropEvent =
  { type: 'hover'; paths: string[] } | { type: 'drop'; paths: string[] } | { type: 'cancel' }

export type UnlistenFn = () => void

interface Signal<Args extends unknown[]> {
  connect(handler: (...args: Args) => void): void
  disconnect(handler: (...args: Args) => void): void
}

/** The object the host publishes on the web channel under the name "quorrel". */
interface HostObject {
  invoke(calls: CallEntry[]): void
  openDialog(id: number, options: OpenDialogOptions): void
  homeDir(callback: (path: string) => void): void
  activateMenuItem(id: string): void
  commandsAnswered: Signal<[answers: unknown[]]>
  answersReady: Signal<[]>
  dialogFinished: Signal<[id: number, json: string]>
  eventEmitted: Signal<[name: string, windowLabel: string, payloadJson: string]>
  dragDrop: Signal<[kind: string, paths: string[]]>
}

declare global {
  interface Window {
    qt?: { webChannelTransport: unknown }
    QWebChannel?: new (
      transport: unknown,
      ready: (channel: { objects: Record<string, unknown> }) => void,
    ) => unknown
  }
}

type Pending = { resolve: (value: unknown) => void; reject: (reason: unknown) => void }

let hostPromise: Promise<HostObject> | undefined
let nextDialogId = 1
const pendingDialogs = new Map<number, Pending>()
const ANSWERS_PATH = '/bridge/answers'

function connectToHost(): Promise<HostObject> {
  hostPromise ??= new Promise<HostObject>((resolve, reject) => {
    const { qt, QWebChannel } = window
    if (!qt || !QWebChannel) {
      reject('Quorrel host is not available')
      return
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
      const host = channel.objects.quorrel as HostObject
      host.dialogFinished.connect((id, json) => {
        const call = pendingDialogs.get(id)
        if (!call) return
        pendingDialogs.delete(id)
        call.resolve(JSON.parse(json))
      })
      resolve(host)
    })
  })
  return hostPromise
}

function readText(url: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest()
    request.open('GET', url)
    request.onload = () => resolve(request.responseText)
    request.onerror = () => reject(`reading ${url} failed`)
    request.send()
  })
}

let answerReads = 0

async function connectChannel(): Promise<BridgeTransport> {
  const host = await connectToHost()
  return {
    send: (calls) => host.invoke(calls),
    onAnswers: (listener) => host.commandsAnswered.connect(listener),
    onAnswersReady: (listener) => host.answersReady.connect(listener),
    // Numbered, so that no cache can hand back an earlier read.
    readAnswers: (acknowledged) =>
      readText(`${ANSWERS_PATH}?ack=${acknowledged}&read=${++answerReads}`),
  }
}

const bridge = createCommandBridge(connectChannel)

// The channel's first exchange with the host costs a few hundred milliseconds
// on a busy machine: have it while the page starts, not at the user's first click.
if (typeof window !== 'undefined' && window.qt) void connectToHost()

/** Calls a host command; rejects with the host's error text. */
export const invoke = bridge.invoke

export const readDir = (path: string) => invoke<FolderListing>('read_dir', { path })

export const getFileMetadata = (path: string) => invoke<FileMetadata>('get_file_metadata', { path })

/**
 * Moves the file at the full path `from` to the full path `to`, never over an
 * existing entry, and tells `settle` how it ended. Every rename of a batch,
 * execute, undo and redo alike, takes this road; no promise is made per file.
 */
export const moveFileThen = (from: string, to: string, settle: SettleCall): void =>
  bridge.call('move_file', { from, to }, settle)

/** Whether the file system of the folder compares names without regard to letter case. */
/** What the host read of one file's metadata: its fields, or why it has none. */
export type MetadataReading = { fields: MediaMetadata } | { none: string }

/** Reads the metadata of each file, answering one reading per path, in order. */
export const readMetadata = (paths: readonly string[]) =>
  invoke<MetadataReading[]>('read_metadata', { paths })

export const folderIgnoresCase = (path: string) => invoke<boolean>('folder_ignores_case', { path })

/** Writes a rule file in one piece; only the path the last rule-file save dialog answered. */
export const writeRuleFile = (path: string, content: string) =>
  invoke<null>('write_rule_file', { path, content })

/** Reads a rule file of at most 1 MiB; only the path the last rule-file open dialog answered. */
export const readRuleFile = (path: string) => invoke<string>('read_rule_file', { path })

/**
 * One file of a batch as the journal keeps it: the index of its folder (in
 * `JournalPlan.folders`), its old name, the index of the folder its new name
 * is relative to, its new name, and the temporary name it waits under ("" when
 * it goes straight to its new name). Names are relative to their folder.
 */
export type JournalFile = [
  folder: number,
  oldName: string,
  newFolder: number,
  newName: string,
  parkedName: string,
]

/**
 * A batch's plan for the journal: its folders once, one record per file, and
 * its steps in an order in which they can be made one after another (a file
 * index per step; a file that parks is listed twice, for its park and then
 * for its move on).
 */
export interface JournalPlan {
  folders: string[]
  files: JournalFile[]
  order: number[]
}

export type BatchKind = 'execute' | 'undo' | 'redo'

/**
 * Writes the batch's plan to the host's journal before its first rename, so
 * that a crash in the middle leaves a record of every file's way.
 */
export async function journalBegin(kind: BatchKind, plan: JournalPlan): Promise<null> {
  const { files, ...rest } = plan
  let answer: null = null
  // One at a time: the host takes each part before the next is written out.
  for (const { command, args } of journalMessages(files, { kind, ...rest }, freshBatchName())) {
    answer = await invoke<null>(command, args)
  }
  return answer
}

/**
 * The batch has ended and the history has it: the journal goes once the
 * batch's folders are on disk. `keep`: a file was left under a temporary name,
 * so the journal stays and the next start offers the batch.
 */
export const journalEnd = (keep: boolean) => invoke<null>('journal_end', { keep })

/** Files of one folder that recovery could not put where the answer takes them. */
export interface RecoveryFolderReport {
  folder: string
  count: number
  /** At most 100 of them, each "name（reason）". */
  names: string[]
}

/** What the recovery of unfinished batches did at start, once; null when there was none. */
export interface RecoveryReport {
  /** null when no batch was acted on by an answer. */
  choice: 'restore' | 'complete' | 'abandon' | null
  moved: number
  failures: RecoveryFolderReport[]
  /** Journals of batches found done on disk, closed without a question. */
  closed: number
  /** Journals that could not be read, moved aside under these paths and never acted on. */
  set_aside: string[]
}

export const journalRecoveryReport = () =>
  invoke<RecoveryReport | null>('journal_recovery_report', {})

/**
 * Greys (busy) or enables again the menu items that start an import, a
 * removal, clearing the list or a batch of renames; greyed, they fire by
 * neither click nor key.
 */
export const setMenuBusy = (busy: boolean) => invoke<null>('set_menu_busy', { busy })

/** Opens the native dialog; answers the chosen path(s), or null when cancelled. */
export async function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  const host = await connectToHost()
  const id = nextDialogId++
  return new Promise((resolve, reject) => {
    pendingDialogs.set(id, { resolve: resolve as (value: unknown) => void, reject })
    host.openDialog(id, options)
  })
}

export async function homeDir(): Promise<string> {
  const host = await connectToHost()
  return new Promise((resolve) => host.homeDir(resolve))
}

/**
 * Activates a menu item whose keys were pressed outside a text field; the
 * host then sends its event as for a click. Only the items whose keys text
 * fields keep for editing can be activated so.
 */
export async function activateMenuItem(id: string): Promise<void> {
  const host = await connectToHost()
  host.activateMenuItem(id)
}

/** Listens for a host event by name; resolves to the function that stops listening. */
export async function listen<T = unknown>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<UnlistenFn> {
  const host = await connectToHost()
  const onEvent = (name: string, windowLabel: string, payloadJson: string) => {
    if (name === event) handler({ event: name, windowLabel, payload: JSON.parse(payloadJson) as T })
  }
  host.eventEmitted.connect(onEvent)
  return () => host.eventEmitted.disconnect(onEvent)
}

/** Listens for files dragged over, dropped on, or dragged out of the window. */
export async function onDragDropEvent(
  handler: (event: DragDropEvent) => void,
): Promise<UnlistenFn> {
  const host = await connectToHost()
  const onDragDrop = (kind: string, paths: string[]) => {
    if (kind === 'hover' || kind === 'drop') handler({ type: kind, paths })
    else handler({ type: 'cancel' })
  }
  host.dragDrop.connect(onDragDrop)
  return () => host.dragDrop.disconnect(onDragDrop)
}
