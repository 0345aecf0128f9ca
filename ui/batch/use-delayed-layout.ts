import { nextTick, onBeforeUnmount, watch, type WatchSource } from 'vue'

export const LAYOUT_DELAY_MS = 100

/** Lays the table out again 100 ms after the update that follows each change of `source`. */
export function useDelayedLayout(source: WatchSource, layout: () => void): void {
  let timer: ReturnType<typeof setTimeout> | undefined
  watch(source, () =>
    nextTick(() => {
      clearTimeout(timer)
      timer = setTimeout(layout, LAYOUT_DELAY_MS)
    }),
  )
  onBeforeUnmount(() => clearTimeout(timer))
}
