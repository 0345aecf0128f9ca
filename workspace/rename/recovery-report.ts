// The outcome of the recovery of an unfinished batch, which the host carried
// out at start before the page loaded: told once, as the outcome of a batch is.

import { journalRecoveryReport, type RecoveryReport } from '../host'
import { errorText } from '../errors'
import { showToast } from '../page/toast'
import { boundedLines } from './rename-report'

/**
 * The outcome of a recovery comes as the window opens, when the user may not
 * be looking yet: it stays longer than other messages.
 */
export const RECOVERY_TOAST_MS = 10000

const DONE_TEXTS: Record<NonNullable<RecoveryReport['choice']>, string> = {
  restore: '已还原上次未完成的重命名',
  complete: '已完成上次未完成的重命名',
  abandon: '已放弃上次未完成的重命名',
}

/** Per folder: its path and count, then the names the host sent (at most 100), then how many more. */
function failureLines(failures: RecoveryReport['failures']): string[] {
  return failures.flatMap(({ folder, count, names }) => [
    `${folder}（${count} 个文件）：`,
    ...names.map((name) => `  ${name}`),
    ...(count > names.length ? [`  另有 ${count - names.length} 个文件…`] : []),
  ])
}

export function showRecoveryReport(report: RecoveryReport): void {
  if (report.closed > 0) {
    showToast('success', '上次的重命名在磁盘上已全部完成，无需恢复', RECOVERY_TOAST_MS)
  }
  if (report.choice !== null) {
    const done = `${DONE_TEXTS[report.choice]}：${report.moved} 个文件已移动`
    if (report.failures.length === 0) {
      showToast('success', done, RECOVERY_TOAST_MS)
    } else {
      const lines = failureLines(report.failures)
      showToast('warning', `${done}；以下文件未能移动：\n${lines.join('\n')}`, RECOVERY_TOAST_MS)
    }
  }
  if (report.set_aside.length > 0) {
    const lines = boundedLines(report.set_aside)
    showToast(
      'error',
      `以下重命名日志无法读取，已另存，未作任何改动：\n${lines.join('\n')}`,
      RECOVERY_TOAST_MS,
    )
  }
}

/** Asks the host whether a recovery ran at start, and tells the user what it did. */
export async function reportRecovery(): Promise<void> {
  try {
    const report = await journalRecoveryReport()
    if (report) showRecoveryReport(report)
  } catch (error) {
    console.error('journal_recovery_report:', errorText(error))
  }
}
