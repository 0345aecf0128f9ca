// Reads how the program's open menu looks on the screen: which of its items
// are drawn live (dark text) and which greyed, from a screenshot of the
// popup taken with ImageMagick's `import`.
import { execFileSync } from 'node:child_process'
import { clickAt, focusWindow } from './x-input.mjs'
import { sleep, waitFor } from './harness.mjs'

/** The open popup menu of the program: an X window of its own beside the main window. */
function popupGeometry(programWin) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' })
  for (const line of tree.split('\n')) {
    const match =
      /^\s*(0x[0-9a-f]+) "Quorrel": \("[^"]*" "Quorrel"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(
        line,
      )
    if (!match || Number(match[1]) === Number(programWin.id)) continue
    const [width, height, x, y] = match.slice(2).map(Number)
    return { width, height, x, y }
  }
  return null
}

/** The popup as rows of grey levels (0 black to 255 white). */
function grab({ width, height, x, y }, file) {
  const crop = `${width}x${height}+${x}+${y}`
  if (file) execFileSync('import', ['-window', 'root', '-crop', crop, file])
  const pixels = execFileSync('import', [
    '-window',
    'root',
    '-crop',
    crop,
    '-colorspace',
    'gray',
    '-depth',
    '8',
    'gray:-',
  ])
  const rows = []
  for (let row = 0; row < height; row++) rows.push(pixels.subarray(row * width, (row + 1) * width))
  return rows
}

// Darker than this is the ink of a live item's text; a greyed item's text
// stays lighter everywhere, its strokes anti-aliased included.
const LIVE_INK = 100
// Lighter than this is background.
const BACKGROUND = 225

/**
 * The look of each item of the open menu, top to bottom: "live" or
 * "greyed". An item is a band of rows holding text, at least 6 rows high (a
 * separator line is thinner); a few columns at each edge (the frame) are left out.
 */
export function itemLooks(programWin, file) {
  return itemBands(programWin, file)?.map((band) => band.look) ?? null
}

/** Clicks the `index`th item (counted from 0, separators left out) of the open menu. */
export function clickItem(programWin, index) {
  const popup = popupGeometry(programWin)
  const band = itemBands(programWin)?.[index]
  if (!popup || !band) throw new Error(`no item ${index} in the open menu`)
  clickAt({ x: popup.x + Math.round(popup.width / 3), y: popup.y + band.middle })
}

/** The items of the open menu: their look and the row of the popup at their middle. */
function itemBands(programWin, file) {
  const popup = popupGeometry(programWin)
  if (!popup) return null
  const rows = grab(popup, file)
  const looks = []
  let band = null
  const close = () => {
    if (band && band.height >= 6) {
      looks.push({
        look: band.darkest < LIVE_INK ? 'live' : 'greyed',
        middle: band.top + Math.round(band.height / 2),
      })
    }
    band = null
  }
  for (const [at, row] of rows.entries()) {
    const inner = row.subarray(4, row.length - 4)
    const darkest = inner.reduce((least, value) => Math.min(least, value), 255)
    const ink = inner.filter((value) => value < BACKGROUND).length
    // A separator is one long line; text leaves gaps.
    if (ink === 0 || ink > inner.length * 0.9) {
      close()
      continue
    }
    band ??= { top: at, height: 0, darkest: 255 }
    band.height++
    band.darkest = Math.min(band.darkest, darkest)
  }
  close()
  return looks
}

/** Opens the menu whose title lies this far from the window's left edge. */
export async function openMenu(programWin, titleX) {
  focusWindow(programWin)
  clickAt({ x: programWin.x + titleX, y: programWin.y + 10 })
  await waitFor('the menu to open', () => popupGeometry(programWin))
  await sleep(300)
}
