// A stand-in for the host module in the page's tests: every command is a mock,
// and the batch form of a rename is answered by the mocked renameFile, so a
// test sets one answer for both and sees every rename in its calls.

import { vi } from 'vitest'
import type { SettleCall } from '../host'

export function fakeHost() {
  const renameFile = vi.fn()
  return {
    homeDir: vi.fn(),
    openDialog: vi.fn(),
    readDir: vi.fn(),
    getFileMetadata: vi.fn(),
    listen: vi.fn(),
    onDragDropEvent: vi.fn(),
    renameFile,
    renameFileThen: (oldPath: string, newName: string, settle: SettleCall) =>
      void Promise.resolve(renameFile(oldPath, newName)).then(
        (answer: unknown) => settle(true, answer),
        (error: unknown) => settle(false, error),
      ),
  }
}
