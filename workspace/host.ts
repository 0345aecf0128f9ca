// The page's one door to the host program. Everything that reaches the window
// shell, the file system or the native dialogs goes through this module.
//
// The host publishes one object on a Qt WebChannel. Calls carry a number and
// their answers come back as signals with the same number, so answers to calls
// in flight together may arrive in any order.

export interface FileInfo {
  name: string
  path: string
  is_dir: boolean
  size: number
  modified_at: number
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
  invoke(id: number, command: string, args: Record<string, unknown>): void
  openDialog(id: number, options: OpenDialogOptions): void
  homeDir(callback: (path: string) => void): void
  activateMenuItem(id: string): void
  commandFinished: Signal<[id: number, ok: boolean, json: string]>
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
let nextCallId = 1
const pendingCommands = new Map<number, Pending>()
const pendingDialogs = new Map<number, Pending>()

function connectToHost(): Promise<HostObject> {
  hostPromise ??= new Promise<HostObject>((resolve, reject) => {
    const { qt, QWebChannel } = window
    if (!qt || !QWebChannel) {
      reject('Quorrel host is not available')
      return
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
      const host = channel.objects.quorrel as HostObject
      host.commandFinished.connect((id, ok, json) => settle(pendingCommands, id, ok, json))
      host.dialogFinished.connect((id, json) => settle(pendingDialogs, id, true, json))
      resolve(host)
    })
  })
  return hostPromise
}

function settle(pending: Map<number, Pending>, id: number, ok: boolean, json: string): void {
  const call = pending.get(id)
  if (!call) return
  pending.delete(id)
  const value: unknown = JSON.parse(json)
  if (ok) call.resolve(value)
  else call.reject(value)
}

function track<T>(pending: Map<number, Pending>, send: (id: number) => void): Promise<T> {
  const id = nextCallId++
  return new Promise<T>((resolve, reject) => {
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject })
    send(id)
  })
}

/** Calls a host command; rejects with the host's error text. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = await connectToHost()
  return track<T>(pendingCommands, (id) => host.invoke(id, command, args))
}

export const readDir = (path: string) => invoke<FileInfo[]>('read_dir', { path })

export const getFileMetadata = (path: string) => invoke<FileMetadata>('get_file_metadata', { path })

export const renameFile = (oldPath: string, newName: string, extra: Record<string, string> = {}) =>
  invoke<null>('rename_file', { ...extra, oldPath, newName })

/** Opens the native dialog; answers the chosen path(s), or null when cancelled. */
export async function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  const host = await connectToHost()
  return track<string | string[] | null>(pendingDialogs, (id) => host.openDialog(id, options))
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
