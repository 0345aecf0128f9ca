// Real keyboard and mouse input for the program's window, sent through the X
// server with xdotool, so that it reaches Qt exactly as a person's would:
// through the window's focus, the menu's shortcuts, the web view and the
// drag-and-drop protocol.
import { execFileSync, spawn } from 'node:child_process'
import { once } from 'node:events'
import { join } from 'node:path'
import { repositoryRoot, sleep, waitFor } from './harness.mjs'

const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim()

/** The program's main window: its X id, its place on the screen and its size. */
export async function programWindow(title = 'Quorrel') {
  return waitFor(`the "${title}" window`, () => {
    const ids = xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n')
    for (const id of ids.filter(Boolean)) {
      const geometry = xdotool('getwindowgeometry', id)
      const place = /Position: (\d+),(\d+)/.exec(geometry)
      const size = /Geometry: (\d+)x(\d+)/.exec(geometry)
      if (place && size) {
        const [x, y, width, height] = [place[1], place[2], size[1], size[2]].map(Number)
        return { id, x, y, width, height }
      }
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
  sendKeys(...combinations)
}

/** Presses keys wherever the keyboard is now, e.g. in an open menu. */
export function sendKeys(...combinations) {
  for (const combination of combinations) xdotool('key', '--delay', '60', combination)
}

export function typeText(programWin, text) {
  focusWindow(programWin)
  xdotool('type', '--delay', '60', text)
}

/** The screen point at the middle of the page's element; the page starts below the menu bar. */
export async function screenPoint(page, programWin, selector) {
  const [x, y, pageHeight] = await page.$eval(selector, (element) => {
    const rect = element.getBoundingClientRect()
    const pageHeight = element.ownerDocument.defaultView.innerHeight
    return [rect.x + rect.width / 2, rect.y + rect.height / 2, pageHeight]
  })
  const menuBarHeight = programWin.height - pageHeight
  return { x: Math.round(programWin.x + x), y: Math.round(programWin.y + menuBarHeight + y) }
}

export function moveMouse({ x, y }) {
  xdotool('mousemove', String(x), String(y))
}

export function clickAt(point) {
  moveMouse(point)
  xdotool('click', '1')
}

/** Clicks the middle of the element with a real mouse click. */
export async function clickElement(page, programWin, selector) {
  const point = await screenPoint(page, programWin, selector)
  focusWindow(programWin)
  clickAt(point)
}

/**
 * Starts dragging files and folders from a window of another program (a
 * small Qt window in the screen's top left corner), as from a file manager.
 * Move the mouse with `moveMouse`, then call `release` to drop.
 */
export async function startDrag(paths) {
  const source = spawn(join(repositoryRoot, 'build/quorrel-test-drag-source'), paths, {
    stdio: ['ignore', 'pipe', 'ignore'],
  })
  let output = ''
  source.stdout.on('data', (chunk) => (output += chunk))
  await waitFor('the drag source', () => output.includes('ready'))
  await waitFor('its window', () =>
    xdotool('search', '--onlyvisible', '--name', '^quorrel-drag-source$'),
  )
  moveMouse({ x: 60, y: 60 })
  await sleep(200)
  xdotool('mousedown', '1')
  await sleep(200)
  moveMouse({ x: 80, y: 80 })
  return {
    /** Lets go of the mouse button; resolves to "dropped" or "cancelled". */
    async release() {
      xdotool('mouseup', '1')
      await waitFor('the end of the drag', () => /dropped|cancelled/.test(output))
      source.kill()
      await once(source, 'exit')
      return /dropped/.test(output) ? 'dropped' : 'cancelled'
    },
  }
}

/** Chooses Quit, the last item of the "Quorrel" menu, as a person does. */
export async function quitThroughMenu(programWin) {
  focusWindow(programWin)
  clickAt({ x: programWin.x + 25, y: programWin.y + 10 })
  await sleep(500)
  sendKeys('Up', 'Return')
}
