// One run at a time, for the whole program. Execute, undo, redo, imports,
// drops, "刷新", "清空" and "移除" all change the list or the disk, and none
// may start while another is in flight: not from a button, not from the menu,
// and not from a second visit of the batch page while the first visit's run
// still renames.

import { defineStore } from 'pinia'
import { computed, shallowRef } from 'vue'

export type RunKind = 'execute' | 'undo' | 'redo' | 'import' | 'refresh' | 'clear' | 'remove'

export const useRunGuard = defineStore('runGuard', () => {
  const running = shallowRef<RunKind | null>(null)
  const busy = computed(() => running.value !== null)

  /**
   * Runs `run` unless another run is in flight; resolves true when it ran.
   * The guard is let go whatever happens to the run.
   */
  async function exclusively(kind: RunKind, run: () => Promise<unknown>): Promise<boolean> {
    if (running.value !== null) return false
    running.value = kind
    try {
      await run()
    } finally {
      running.value = null
    }
    return true
  }

  return { running, busy, exclusively }
})
