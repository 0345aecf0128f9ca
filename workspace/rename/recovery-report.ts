// The outcome of the recovery of an unfinished batch, which the host carried
// out at start before the page loaded: told once, as the outcome of a batch is.

import { journalRecoveryReport, type RecoveryReport } from '../host'
import { errorText } from '../errors'
import { toast } from '../page/toast'
import { boundedLines } from './rename-report'

const DONE_TEXTS: Record<RecoveryReport['choice'], string> = {
  restore: '已还原上次未完成的重命名',
  complete: '已完成上次未完成的重命名',
}

export function showRecoveryReport(report: RecoveryReport): void {
  const done = `${DONE_TEXTS[report.choice]}：${report.moved} 个文件已移动`
  if (report.failures.length === 0) {
    toast.success(done)
    return
  }
  const lines = boundedLines(report.failures.map(({ path, error }) => `${path}（${error}）`))
  toast.warning(`${done}；以下文件未能移动：\n${lines.join('\n')}`)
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
