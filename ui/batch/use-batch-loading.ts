import { nextTick, onBeforeUnmount, ref, type Ref } from 'vue'

export const BATCH_SIZE = 200
export const LOAD_DELAY_MS = 100
/** A batch is loaded when no more than this share of the visible height is left below. */
const NEAR_END_SHARE = 0.3

/**
 * Loads the rows of a long list into the table 200 at a time: a further batch
 * is asked for when the user scrolls near the end and arrives 100 ms later.
 */
export function useBatchLoading(total: Ref<number>, onBatchLoaded: () => void) {
  const loadedCount = ref(0)
  const loading = ref(false)
  let loadTimer: ReturnType<typeof setTimeout> | undefined
  let scrollBody: HTMLElement | undefined

  function isNearEnd(): boolean {
    if (!scrollBody) return false
    const { scrollHeight, scrollTop, clientHeight } = scrollBody
    return scrollHeight - (scrollTop + clientHeight) <= NEAR_END_SHARE * clientHeight
  }

  function onScroll(): void {
    if (!loading.value && isNearEnd()) loadMoreRows()
  }

  function loadMoreRows(): void {
    if (loading.value || loadedCount.value >= total.value) return
    loading.value = true
    loadTimer = setTimeout(() => {
      loadedCount.value += BATCH_SIZE
      loading.value = false
      onBatchLoaded()
      nextTick(onScroll)
    }, LOAD_DELAY_MS)
  }

  /** Starts again from the first batch and listens to the given scrolling body. */
  function reset(body: () => HTMLElement | undefined): void {
    clearTimeout(loadTimer)
    loading.value = false
    loadedCount.value = Math.min(BATCH_SIZE, total.value)
    nextTick(() => {
      scrollBody?.removeEventListener('scroll', onScroll)
      scrollBody = body()
      scrollBody?.addEventListener('scroll', onScroll, { passive: true })
    })
  }

  onBeforeUnmount(() => {
    scrollBody?.removeEventListener('scroll', onScroll)
    clearTimeout(loadTimer)
  })

  return { loadedCount, loading, reset, loadMoreRows }
}
