// The menu items whose keys a text field keeps for editing its text. The host
// hands these keys to the page whenever the web view has the focus: in an
// input, a text area or a picker's input they act on the text only (Ctrl+Z
// undoes typing, never the last batch on disk); anywhere else the page asks
// the host for the menu item, which then fires as if clicked.

const EDITING_KEYS: readonly { key: string; shift: boolean; item: string }[] = [
  { key: 'a', shift: false, item: 'select_all' },
  { key: 'backspace', shift: false, item: 'remove_selected' },
  { key: 'backspace', shift: true, item: 'clear_all' },
  { key: 'z', shift: false, item: 'undo' },
  { key: 'z', shift: true, item: 'redo' },
]

/** Input types that hold no text to edit. */
const NON_TEXT_INPUTS = new Set([
  'button',
  'checkbox',
  'color',
  'file',
  'hidden',
  'image',
  'radio',
  'range',
  'reset',
  'submit',
])

export function isTextField(element: EventTarget | null): boolean {
  if (element instanceof HTMLTextAreaElement) return true
  if (element instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(element.type)
  return element instanceof HTMLElement && element.isContentEditable
}

const isMac = (): boolean => /\bMac/.test(globalThis.navigator?.userAgent ?? '')

/** The menu item of an editing key pressed with the command key (Ctrl; Command on macOS). */
export function editingMenuItem(event: KeyboardEvent, mac = isMac()): string | undefined {
  const command = mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey
  if (!command || event.altKey) return undefined
  const key = event.key.toLowerCase()
  return EDITING_KEYS.find((entry) => entry.key === key && entry.shift === event.shiftKey)?.item
}

/**
 * Routes the editing keys pressed outside text fields to the menu. Listens
 * before the page's own handlers; answers the function that stops it.
 */
export function routeEditingKeys(
  target: Window,
  activateMenuItem: (id: string) => unknown,
): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    const item = editingMenuItem(event)
    if (!item) return
    // While an input method composes, the key belongs to it: the field behind the
    // composition must not undo or select, and the menu must not act either.
    if (event.isComposing || event.keyCode === 229) {
      event.preventDefault()
      return
    }
    if (isTextField(event.composedPath()[0] ?? null)) return
    // Taken here, the key neither selects the page's text nor goes back to
    // the host unused.
    event.preventDefault()
    void activateMenuItem(item)
  }
  target.addEventListener('keydown', onKeyDown, true)
  return () => target.removeEventListener('keydown', onKeyDown, true)
}
