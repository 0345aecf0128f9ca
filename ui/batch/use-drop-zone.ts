import { ref } from 'vue'

/** Whether a point lies on or beyond an edge of the rectangle. */
export function isOutside(rect: DOMRect, x: number, y: number): boolean {
  return x <= rect.left || x >= rect.right || y <= rect.top || y >= rect.bottom
}

/**
 * The drop zone's own drag handling: entering or moving over it lights it
 * up, and leaving it turns the light off only once the pointer is outside its
 * rectangle, so moving onto an element inside the zone keeps it lit.
 */
export function useDropZoneDrag(state: { highlighted: boolean }) {
  const zone = ref<HTMLElement>()

  function onDragEnter(): void {
    state.highlighted = true
  }

  function onDragOver(event: DragEvent): void {
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy'
    state.highlighted = true
  }

  function onDragLeave(event: DragEvent): void {
    const rect = zone.value?.getBoundingClientRect()
    if (rect && isOutside(rect, event.clientX, event.clientY)) state.highlighted = false
  }

  /** The window's drop handling takes the files in; the zone only lets go of its light. */
  function onDrop(): void {
    state.highlighted = false
  }

  return { zone, onDragEnter, onDragOver, onDragLeave, onDrop }
}
