// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest'
import { editingMenuItem, routeEditingKeys } from './editing-keys'

const press = (init: KeyboardEventInit) => new KeyboardEvent('keydown', init)

describe('editingMenuItem', () => {
  it.each([
    [{ key: 'a', ctrlKey: true }, false, 'select_all'],
    [{ key: 'A', ctrlKey: true, shiftKey: true }, false, undefined],
    [{ key: 'z', ctrlKey: true }, false, 'undo'],
    [{ key: 'Z', ctrlKey: true, shiftKey: true }, false, 'redo'],
    [{ key: 'Backspace', ctrlKey: true }, false, 'remove_selected'],
    [{ key: 'Backspace', ctrlKey: true, shiftKey: true }, false, 'clear_all'],
    [{ key: 'z' }, false, undefined],
    [{ key: 'z', ctrlKey: true, altKey: true }, false, undefined],
    [{ key: 'o', ctrlKey: true }, false, undefined],
    [{ key: 'z', metaKey: true }, false, undefined],
    [{ key: 'z', metaKey: true }, true, 'undo'],
    [{ key: 'z', ctrlKey: true }, true, undefined],
  ])('%o (macOS: %s) belongs to %s', (init, mac, item) => {
    expect(editingMenuItem(press(init), mac)).toBe(item)
  })
})

describe('routeEditingKeys', () => {
  let stop: (() => void) | undefined
  afterEach(() => {
    stop?.()
    document.body.innerHTML = ''
  })

  it.each([
    ['<input type="text">', false],
    ['<input>', false],
    ['<input type="number">', false],
    ['<textarea></textarea>', false],
    ['<div contenteditable="true"></div>', false],
    ['<input type="checkbox">', true],
    ['<button>全选</button>', true],
    ['<div tabindex="0"></div>', true],
  ])('Ctrl+Z on %s goes to the menu: %s', (html, toMenu) => {
    document.body.innerHTML = html
    const target = document.body.firstElementChild as HTMLElement
    if (html.includes('contenteditable')) {
      Object.defineProperty(target, 'isContentEditable', { value: true })
    }
    const activate = vi.fn()
    stop = routeEditingKeys(window, activate)
    const event = new KeyboardEvent('keydown', {
      key: 'z',
      ctrlKey: true,
      bubbles: true,
      cancelable: true,
      composed: true,
    })
    target.dispatchEvent(event)
    expect(activate.mock.calls).toEqual(toMenu ? [['undo']] : [])
    expect(event.defaultPrevented).toBe(toMenu)
  })

  it.each(['z', 'a'])(
    'Ctrl+%s during a composition edits neither the field nor the list',
    (key) => {
      document.body.innerHTML = '<input type="text">'
      const activate = vi.fn()
      stop = routeEditingKeys(window, activate)
      const event = press({
        key,
        ctrlKey: true,
        isComposing: true,
        bubbles: true,
        cancelable: true,
      })
      document.body.firstElementChild!.dispatchEvent(event)
      expect(event.defaultPrevented).toBe(true)
      expect(activate).not.toHaveBeenCalled()
    },
  )
})
