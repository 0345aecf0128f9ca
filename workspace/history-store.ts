// The undo and redo stacks of executed batches. They live for the whole
// program and are never written anywhere.

import { defineStore } from 'pinia'
import { computed, shallowRef } from 'vue'
import type { RenameOperation } from './types'

export const useHistoryStore = defineStore('historyStore', () => {
  const undoStack = shallowRef<readonly RenameOperation[]>([])
  const redoStack = shallowRef<readonly RenameOperation[]>([])

  const canUndo = computed(() => undoStack.value.length > 0)
  const canRedo = computed(() => redoStack.value.length > 0)

  function addNewOperation(operation: RenameOperation): void {
    redoStack.value = []
    undoStack.value = [
      ...undoStack.value,
      Object.freeze(operation.map((r) => Object.freeze({ ...r }))),
    ]
  }

  /** The top of the undo stack with every record turned round, or undefined. */
  function getLastOperation(): RenameOperation | undefined {
    const operation = undoStack.value[undoStack.value.length - 1]
    return operation?.map((record) => ({
      oldName: record.newName,
      newName: record.oldName,
      path: record.path,
    }))
  }

  /** The top of the redo stack as recorded, or undefined. */
  function getNextOperation(): RenameOperation | undefined {
    return redoStack.value[redoStack.value.length - 1]
  }

  function undo(): void {
    const operation = undoStack.value[undoStack.value.length - 1]
    if (!operation) return
    undoStack.value = undoStack.value.slice(0, -1)
    redoStack.value = [...redoStack.value, operation]
  }

  function redo(): void {
    const operation = redoStack.value[redoStack.value.length - 1]
    if (!operation) return
    redoStack.value = redoStack.value.slice(0, -1)
    undoStack.value = [...undoStack.value, operation]
  }

  function clear(): void {
    undoStack.value = []
    redoStack.value = []
  }

  return {
    undoStack,
    redoStack,
    canUndo,
    canRedo,
    addNewOperation,
    getLastOperation,
    getNextOperation,
    undo,
    redo,
    clear,
  }
})
