import { beforeEach, describe, expect, it, vi } from 'vitest'
import { showToast } from '../page/toast'
import { RECOVERY_TOAST_MS, showRecoveryReport } from './recovery-report'
import type { RecoveryReport } from '../host'

vi.mock('../page/toast', () => ({ showToast: vi.fn() }))

/** Every toast shown, as "kind: text", each staying the recovery's while. */
const shown = () =>
  vi.mocked(showToast).mock.calls.map(([kind, text, duration]) => {
    expect(duration).toBe(RECOVERY_TOAST_MS)
    return `${kind}: ${text}`
  })

const report = (extra: Partial<RecoveryReport>): RecoveryReport => ({
  choice: 'restore',
  moved: 3,
  failures: [],
  closed: 0,
  set_aside: [],
  ...extra,
})

beforeEach(() => vi.clearAllMocks())

describe('the outcome of a recovery at start', () => {
  it.each([
    [report({}), ['success: 已还原上次未完成的重命名：3 个文件已移动']],
    [
      report({ choice: 'complete', moved: 7 }),
      ['success: 已完成上次未完成的重命名：7 个文件已移动'],
    ],
    [
      report({ choice: 'abandon', moved: 1 }),
      ['success: 已放弃上次未完成的重命名：1 个文件已移动'],
    ],
    [
      report({
        failures: [
          {
            folder: '/d',
            count: 1,
            names: ['.quorrel-0123456789ab.tmp（Permission denied (os error 13)）'],
          },
          { folder: '/e', count: 250, names: ['a（找不到该文件）', 'b（找不到该文件）'] },
        ],
      }),
      [
        'warning: 已还原上次未完成的重命名：3 个文件已移动；以下文件未能移动：\n' +
          '/d（1 个文件）：\n' +
          '  .quorrel-0123456789ab.tmp（Permission denied (os error 13)）\n' +
          '/e（250 个文件）：\n' +
          '  a（找不到该文件）\n' +
          '  b（找不到该文件）\n' +
          '  另有 248 个文件…',
      ],
    ],
    [
      report({ choice: null, moved: 0, closed: 1 }),
      ['success: 上次的重命名在磁盘上已全部完成，无需恢复'],
    ],
    [
      report({ choice: null, moved: 0, set_aside: ['/s/quorrel/batch.journal.unreadable'] }),
      [
        'error: 以下重命名日志无法读取，已另存，未作任何改动：\n/s/quorrel/batch.journal.unreadable',
      ],
    ],
  ])('tells %j', (given, expected) => {
    showRecoveryReport(given)
    expect(shown()).toEqual(expected)
  })
})
