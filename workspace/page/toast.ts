// Outcome messages and the confirmation box. Every message is plain text,
// stays 3000 ms (unless told otherwise) and stacks at the top centre of the window.

import { ElMessage, ElMessageBox } from 'element-plus'
import { shownText } from '@engine/index'

export type ToastKind = 'success' | 'info' | 'warning' | 'error'

// A name that is not UTF-8 is shown with "�" for each raw byte, as the table draws it.
export function showToast(kind: ToastKind, message: string, durationMs = 3000): void {
  ElMessage({
    message: shownText(message),
    type: kind,
    duration: durationMs,
    // Multi-line messages (the list of failed renames) keep their line breaks.
    customClass: message.includes('\n') ? 'toast-multiline' : undefined,
  })
}

export const toast = {
  success: (message: string) => showToast('success', message),
  info: (message: string) => showToast('info', message),
  warning: (message: string) => showToast('warning', message),
  error: (message: string) => showToast('error', message),
}

/** Asks before a destructive action; resolves true only on "确定". */
export async function confirmWarning(message: string, title: string): Promise<boolean> {
  try {
    await ElMessageBox.confirm(message, title, {
      type: 'warning',
      confirmButtonText: '确定',
      cancelButtonText: '取消',
    })
    return true
  } catch {
    return false
  }
}
