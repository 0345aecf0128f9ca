// The undo and redo stacks of executed batches. They live for the whole
// program and are never written anywhere.

import { defineStore } from 'pinia'
import { computed, shallowRef } from 'vue'
import type { RenameOperation } from '../types'

// Records already frozen are kept; the others are copied field by field, which
// costs V8 a fraction of copying a record that was itself made by spreading.
const frozen = (operation: RenameOperation): RenameOperation =>
  Object.freeze(
    operation.map((record) =>
      Object.isFrozen(record)
        ? record
        : Object.freeze({ oldName: record.oldName, newName: record.newName, path: record.path }),
    ),
  )

const nonEmpty = (operation: RenameOperation): RenameOperation[] =>
  operation.length > 0 ? [frozen(operation)] : []

export const useHistoryStore = defineStore('historyStore', () => {
  const undoStack = shallowRef<readonly RenameOperation[]>([])
  const redoStack = shallowRef<readonly RenameOperation[]>([])

  const canUndo = computed(() => undoStack.value.length > 0)
  const canRedo = computed(() => redoStack.value.length > 0)

  function addNewOperation(operation: RenameOperation): void {
    redoStack.value = []
    undoStack.value = [...undoStack.value, frozen(operation)]
  }

  /**
   * The top of the undo stack as recorded, or undefined. Records run forward,
   * from each file's name before the batch to its name after; undo reads them
   * backwards.
   */
  function getLastOperation(): RenameOperation | undefined {
    return undoStack.value[undoStack.value.length - 1]
  }

  /** The top of the redo stack as recorded, or undefined. */
  function getNextOperation(): RenameOperation | undefined {
    return redoStack.value[redoStack.value.length - 1]
  }

  /**
   * An undo that went only part of the way: the `undone` records move onto
   * the redo stack, and the top of the undo stack keeps only the records still
   * to undo (`remaining`, each to where its file is now).
   */
  function settleUndo(undone: RenameOperation, remaining: RenameOperation): void {
    if (undoStack.value.length === 0) return
    undoStack.value = [...undoStack.value.slice(0, -1), ...nonEmpty(remaining)]
    redoStack.value = [...redoStack.value, ...nonEmpty(undone)]
  }

  /** The same for a redo: `redone` records move onto the undo stack. */
  function settleRedo(redone: RenameOperation, remaining: RenameOperation): void {
    if (redoStack.value.length === 0) return
    redoStack.value = [...redoStack.value.slice(0, -1), ...nonEmpty(remaining)]
    undoStack.value = [...undoStack.value, ...nonEmpty(redone)]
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
    settleUndo,
    settleRedo,
    clear,
  }
})
