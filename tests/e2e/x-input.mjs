// Real keyboard and mouse input for the program's window, sent through the X
// server with xdotool, so that it reaches Qt exactly as a person's would:
// through the window's focus, the menu's shortcuts and the web view.
import { execFileSync } from 'node:child_process'
import { waitFor } from './harness.mjs'

const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim()

/** The program's main window: its X id and its size. */
export async function programWindow(title = 'Quorrel') {
  return waitFor(`the "${title}" window`, () => {
    const ids = xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n')
    for (const id of ids.filter(Boolean)) {
      const geometry = /Geometry: (\d+)x(\d+)/.exec(xdotool('getwindowgeometry', id))
      if (geometry) return { id, width: Number(geometry[1]), height: Number(geometry[2]) }
    }
    return null
  })
}

/**
 * Gives the window the keyboard focus. Under Xvfb no window manager does
 * this, so the focus is set directly.
 */
export function focusWindow(programWin) {
  xdotool('windowfocus', '--sync', programWin.id)
}

/** Presses key combinations in xdotool's names, e.g. "ctrl+shift+z", one after another. */
export function pressKeys(programWin, ...combinations) {
  focusWindow(programWin)
  for (const combination of combinations) xdotool('key', '--delay', '60', combination)
}

export function typeText(programWin, text) {
  focusWindow(programWin)
  xdotool('type', '--delay', '60', text)
}

/** Clicks the middle of the element with a real mouse click, below the menu bar. */
export async function clickElement(page, programWin, selector) {
  const [x, y, pageHeight] = await page.$eval(selector, (element) => {
    const rect = element.getBoundingClientRect()
    return [
      rect.x + rect.width / 2,
      rect.y + rect.height / 2,
      element.ownerDocument.defaultView.innerHeight,
    ]
  })
  const menuBarHeight = programWin.height - pageHeight
  focusWindow(programWin)
  const at = [Math.round(x), Math.round(y + menuBarHeight)].map(String)
  xdotool('mousemove', '--window', programWin.id, ...at)
  xdotool('click', '1')
}
