// The words for how each file of a run ended, for the warnings after execute,
// undo and redo: one line per file that did not get its new name.

import type { RenameOutcome, RenameRequest } from './rename-plan'

/** The host's text after "错误: ", where it says what the system answered. */
function systemReason(error: string): string {
  const at = error.lastIndexOf(', 错误: ')
  return at < 0 ? error : error.slice(at + ', 错误: '.length)
}

/** Why the request's file did not get its new name. */
export function outcomeReason(
  requests: readonly RenameRequest[],
  request: RenameRequest,
  outcome: RenameOutcome,
): string {
  switch (outcome.kind) {
    case 'renamed':
      return ''
    case 'targetTaken':
      return `新名称“${request.newName}”已被占用`
    case 'sourceMissing':
      return '文件已不在原处'
    case 'refused':
      return systemReason(outcome.error)
    case 'blocked':
      return `新名称仍被“${requests[outcome.waitedFor]?.oldName ?? ''}”占用，它未能改名`
    case 'parked':
      return `文件暂存为“${outcome.temporaryName}”，既无法改为新名称也无法改回：${systemReason(outcome.error)}`
  }
}

/** A line per file that did not get its new name: its full path as listed, and why. */
export function failureLines(
  requests: readonly RenameRequest[],
  outcomes: readonly RenameOutcome[],
): string[] {
  const lines: string[] = []
  requests.forEach((request, i) => {
    const outcome = outcomes[i] as RenameOutcome
    if (outcome.kind === 'renamed') return
    lines.push(`${request.path}/${request.oldName}（${outcomeReason(requests, request, outcome)}）`)
  })
  return lines
}

/** The most files one message names; the table keeps every row's mark and reason. */
export const MESSAGE_FILE_LIMIT = 100

/** The first MESSAGE_FILE_LIMIT lines, and one line for the rest: "另有 N 个文件…". */
export function boundedLines(lines: readonly string[], limit = MESSAGE_FILE_LIMIT): string[] {
  if (lines.length <= limit) return [...lines]
  return [...lines.slice(0, limit), `另有 ${lines.length - limit} 个文件…`]
}
