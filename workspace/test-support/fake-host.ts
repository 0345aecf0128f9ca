// A stand-in for the host module in the page's tests: every command is a mock,
// and the batch form of a move is answered by the mocked moveFile, so a test
// sets one answer for both and sees every rename in its calls. The journal
// commands answer at once unless a test says otherwise.

import { vi } from 'vitest'
import type { SettleCall } from '../host'

/** Every rename of a batch, as (full path from, full path to). */
export const moveFile = vi.fn()

export function fakeHost() {
  return {
    homeDir: vi.fn(),
    openDialog: vi.fn(),
    readDir: vi.fn(),
    getFileMetadata: vi.fn(),
    folderIgnoresCase: vi.fn(async () => false),
    listen: vi.fn(async () => () => {}),
    setMenuBusy: vi.fn(async () => null),
    onDragDropEvent: vi.fn(),
    journalBegin: vi.fn(async () => null),
    journalEnd: vi.fn(async () => null),
    journalRecoveryReport: vi.fn(async () => null),
    readRuleFile: vi.fn(),
    writeRuleFile: vi.fn(async () => null),
    moveFile,
    moveFileThen: (from: string, to: string, settle: SettleCall) =>
      void Promise.resolve()
        .then(() => moveFile(from, to))
        .then(
          (answer: unknown) => settle(true, answer),
          (error: unknown) => settle(false, error),
        ),
  }
}
