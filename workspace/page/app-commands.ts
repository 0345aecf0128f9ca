// The commands that reach the program from outside its pages: the menu bar
// (and its keys) and files dropped on the window. They live as long as the
// program, so a menu command or a drop on the Home or About page opens the
// batch-rename page first and then acts on it. Each menu command runs behind
// a guard flag that drops a repeat until shortly after the previous one, and
// the menu greys the items that would start a run while one is in flight.

import { inject, nextTick, reactive, watch, type InjectionKey } from 'vue'
import { listen, onDragDropEvent, setMenuBusy, type DragDropEvent } from '../host'
import { useImports } from '../list/import'
import { guardFlag, runGuarded, type GuardFlag } from './guarded-command'
import { useRunGuard } from './run-guard'
import { errorText } from '../errors'
import { toast } from './toast'

/** What the commands act on while the batch-rename page is shown. */
export interface ShownBatchPage {
  listActions: {
    selectAll(): void
    deselectAll(): void
    removeSelected(): void
    clearAll(): Promise<void>
  }
  view: { mode: 'preview' | 'affected'; showPath: boolean }
  execution: {
    executeBatch(): Promise<void>
    undoBatch(): Promise<void>
    redoBatch(): Promise<void>
  }
  ruleFiles: {
    saveRules(): Promise<void>
    loadRules(): Promise<void>
  }
  /** Runs a preview pass over the list; settles once its rows are in. */
  recomputePreview(): Promise<unknown>
}

export const MENU_RELEASE_MS = 500
export const MENU_IMPORT_RELEASE_MS = 1000
export const DROP_RELEASE_MS = 500

type GuardName = 'isImporting' | 'isExecuting' | 'isClearing' | 'isProcessing'

interface MenuCommand {
  event: string
  guard: GuardName
  run: (page: ShownBatchPage) => unknown
}

export interface AppCommandOptions {
  /** Navigates to the batch-rename page; resolves once the route has changed. */
  showBatchPage: () => Promise<unknown>
  /** Navigates to the About page. */
  showAboutPage?: () => Promise<unknown>
}

export function createAppCommands({
  showBatchPage,
  showAboutPage = async () => {},
}: AppCommandOptions) {
  const imports = useImports()
  const runGuard = useRunGuard()
  const guards: Record<GuardName, GuardFlag> = {
    isImporting: guardFlag(),
    isExecuting: guardFlag(),
    isClearing: guardFlag(),
    isProcessing: guardFlag(),
  }
  const dropZone = reactive({
    /** Files are being dragged over the window. */
    highlighted: false,
    /** Dropped files are being taken in; "刷新" and "执行" wait meanwhile. */
    importing: false,
  })
  let page: ShownBatchPage | undefined
  /** Counts the window's drag events, so that a hover settling late cannot undo a later drop or cancel. */
  let dragEvents = 0

  /** The batch page announces itself while it is shown; the returned function withdraws it. */
  function attachPage(shown: ShownBatchPage): () => void {
    page = shown
    dropZone.highlighted = false
    return () => {
      if (page === shown) page = undefined
    }
  }

  /**
   * The batch page, opened first when another page is shown. A page that has
   * just opened is handed over once its first rows are in: the table starts
   * afresh when they arrive, which would undo a select all made before.
   */
  async function batchPage(): Promise<ShownBatchPage> {
    if (page) return page
    await showBatchPage()
    await nextTick()
    const opened = page as ShownBatchPage | undefined
    if (!opened) throw new Error('the batch-rename page did not open')
    await opened.recomputePreview()
    await nextTick()
    return opened
  }

  const importBehindFlag = (run: () => Promise<void>) =>
    runGuarded(guards.isImporting, run, MENU_IMPORT_RELEASE_MS)

  const menuCommands: readonly MenuCommand[] = [
    {
      event: 'menu-import-files',
      guard: 'isProcessing',
      run: () => importBehindFlag(imports.importFiles),
    },
    {
      event: 'menu-import-folder',
      guard: 'isProcessing',
      run: () => importBehindFlag(imports.importFolder),
    },
    { event: 'menu-select-all', guard: 'isProcessing', run: (p) => p.listActions.selectAll() },
    { event: 'menu-deselect-all', guard: 'isProcessing', run: (p) => p.listActions.deselectAll() },
    {
      event: 'menu-remove-selected',
      guard: 'isProcessing',
      run: (p) => p.listActions.removeSelected(),
    },
    { event: 'menu-clear-all', guard: 'isClearing', run: (p) => p.listActions.clearAll() },
    { event: 'menu-preview-mode', guard: 'isProcessing', run: (p) => (p.view.mode = 'preview') },
    { event: 'menu-affected-mode', guard: 'isProcessing', run: (p) => (p.view.mode = 'affected') },
    {
      event: 'menu-toggle-path',
      guard: 'isProcessing',
      run: (p) => (p.view.showPath = !p.view.showPath),
    },
    { event: 'menu-execute', guard: 'isExecuting', run: (p) => p.execution.executeBatch() },
    { event: 'menu-undo', guard: 'isProcessing', run: (p) => p.execution.undoBatch() },
    { event: 'menu-redo', guard: 'isProcessing', run: (p) => p.execution.redoBatch() },
    { event: 'menu-save-rules', guard: 'isProcessing', run: (p) => p.ruleFiles.saveRules() },
    { event: 'menu-load-rules', guard: 'isProcessing', run: (p) => p.ruleFiles.loadRules() },
  ]

  // "关于 Quorrel" acts on no page: it shows the About page. (The host itself
  // opens the addresses of "使用文档", "反馈问题" and "检查更新...".)
  const helpCommands: Readonly<Record<string, () => Promise<unknown>>> = {
    'menu-about': showAboutPage,
  }
  const helpFlag = guardFlag()

  /** Runs a menu command behind its flag; resolves false when the flag dropped it. */
  async function runMenuCommand(event: string): Promise<boolean> {
    const help = helpCommands[event]
    if (help) {
      return runGuarded(helpFlag, help, MENU_RELEASE_MS).catch((error: unknown) => {
        console.error(`${event}:`, error)
        return true
      })
    }
    const command = menuCommands.find((candidate) => candidate.event === event)
    if (!command) return false
    try {
      return await runGuarded(
        guards[command.guard],
        async () => command.run(await batchPage()),
        MENU_RELEASE_MS,
      )
    } catch (error) {
      console.error(`${event}:`, error)
      return true
    }
  }

  async function takeDrop(paths: readonly string[]): Promise<void> {
    dropZone.importing = true
    try {
      await batchPage()
      await imports.importDroppedPaths(paths)
    } catch (error) {
      toast.error(`文件处理失败: ${errorText(error)}`)
    } finally {
      dropZone.importing = false
    }
  }

  /**
   * Lights the drop zone while files are over the window and takes them in
   * when dropped. A drop or a cancel turns the zone off at once, also one
   * that comes while an import holds the drops off, and a hover lights it
   * only if no later drag event has come while the page was opening.
   */
  async function onDragDrop(event: DragDropEvent): Promise<void> {
    const serial = ++dragEvents
    if (event.type !== 'hover') dropZone.highlighted = false
    if (guards.isImporting.held) return
    if (event.type === 'drop') {
      await runGuarded(guards.isImporting, () => takeDrop(event.paths), DROP_RELEASE_MS)
      return
    }
    try {
      await batchPage()
      if (event.type === 'hover' && serial === dragEvents) dropZone.highlighted = true
    } catch (error) {
      console.error('drag and drop:', error)
    }
  }

  /**
   * Greys the menu items that would start a run while one is in flight and
   * enables them when it ends, however it ends. Told once at start as well,
   * so that a reloaded page never finds them greyed.
   */
  function showRunsOnMenu(): void {
    watch(
      () => runGuard.busy,
      (busy) => void setMenuBusy(busy).catch((error) => console.error('set_menu_busy:', error)),
      { immediate: true },
    )
  }

  /**
   * Has the menu show the runs, then registers the listeners one after
   * another, for the life of the program; a failure stops the rest.
   */
  async function listenToHost(): Promise<void> {
    showRunsOnMenu()
    try {
      for (const event of [
        ...menuCommands.map((command) => command.event),
        ...Object.keys(helpCommands),
      ]) {
        await listen(event, () => void runMenuCommand(event))
      }
      await onDragDropEvent((event) => void onDragDrop(event))
    } catch (error) {
      console.error('设置事件监听器失败:', error)
    }
  }

  return {
    imports,
    dropZone,
    guards,
    attachPage,
    runMenuCommand,
    onDragDrop,
    listenToHost,
  }
}

export type AppCommands = ReturnType<typeof createAppCommands>

export const appCommandsKey: InjectionKey<AppCommands> = Symbol('app-commands')

/** The program's command layer, for the pages. */
export function useAppCommands(): AppCommands {
  const commands = inject(appCommandsKey)
  if (!commands) throw new Error('useAppCommands() needs the app commands to be provided')
  return commands
}
