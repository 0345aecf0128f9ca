import { onScopeDispose, ref, shallowRef } from 'vue'

/** How long the pointer rests on a path before the whole path is shown. */
export const PATH_TOOLTIP_DELAY_MS = 500

/**
 * One tooltip shared by every "目录" cell: resting the pointer on a cell for 500 ms shows that
 * cell's whole path, whether or not it fits; leaving the cell hides it.
 */
export function usePathTooltip() {
  const visible = ref(false)
  const path = ref('')
  const anchor = shallowRef<HTMLElement>()
  let timer: ReturnType<typeof setTimeout> | undefined

  function hide(): void {
    clearTimeout(timer)
    timer = undefined
    visible.value = false
  }

  function rest(cell: HTMLElement, cellPath: string): void {
    hide()
    anchor.value = cell
    path.value = cellPath
    timer = setTimeout(() => (visible.value = true), PATH_TOOLTIP_DELAY_MS)
  }

  onScopeDispose(hide)
  return { visible, path, anchor, rest, hide }
}
