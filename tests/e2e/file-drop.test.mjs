// Files and folders dragged from another program onto the window: the drag
// goes through the X server's drag-and-drop protocol and Qt, as one from a
// file manager does.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, startApp, waitFor } from './harness.mjs'
import { headerText, tableRows, waitForToast } from './page-driver.mjs'
import { moveMouse, programWindow, screenPoint, startDrag } from './x-input.mjs'

const zoneIsLit = (page) =>
  page.$eval('.drop-zone', (zone) => [
    zone.classList.contains('drop-zone-active'),
    zone.querySelector('.drop-zone-text').textContent.trim(),
  ])

/** Moves the dragged files over the drop zone in a few steps. */
async function overTheZone(page, win) {
  const zone = await screenPoint(page, win, '.drop-zone')
  for (const share of [0.5, 0.8, 1]) {
    moveMouse({
      x: Math.round(80 + (zone.x - 80) * share),
      y: Math.round(80 + (zone.y - 80) * share),
    })
    await sleep(150)
  }
}

describe('files and folders dropped on the window', () => {
  let app
  let page
  let win
  let root

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'quorrel-drop-'))
    mkdirSync(join(root, 'photos', '2024'), { recursive: true })
    mkdirSync(join(root, 'docs'))
    for (const file of [
      'photos/a 1.jpg',
      'photos/2024/b.jpg',
      'docs/报告.txt',
      'loose.md',
      'x y',
    ]) {
      writeFileSync(join(root, file), file)
    }
    app = await startApp()
    page = app.page
    win = await programWindow()
  })

  after(async () => {
    await app?.close()
    if (root) rmSync(root, { recursive: true, force: true })
  })

  test('a drag over the Home page opens the batch page and lights the zone until it leaves', async () => {
    assert.equal(new URL(page.url()).pathname, '/')
    const drag = await startDrag([join(root, 'loose.md')])
    moveMouse({ x: win.x + win.width / 2, y: win.y + win.height / 2 })
    await waitFor('the batch page', () => new URL(page.url()).pathname === '/batch-rename')
    await waitFor('the lit zone', async () => (await zoneIsLit(page))[0])
    assert.deepEqual(await zoneIsLit(page), [true, '松开鼠标以上传'])

    moveMouse({ x: 60, y: win.y + win.height + 40 }) // below the window
    await waitFor('the zone to go dark', async () => !(await zoneIsLit(page))[0])
    assert.deepEqual(await zoneIsLit(page), [false, '拖拽文件/文件夹到此处'])
    assert.equal(await drag.release(), 'cancelled')
    assert.equal(await headerText(page), '共 0 个文件')
  })

  test('two folders and two files dropped on the zone are listed, sub-folders included', async () => {
    const drag = await startDrag([
      join(root, 'photos'),
      join(root, 'loose.md'),
      join(root, 'docs'),
      join(root, 'x y'),
    ])
    await overTheZone(page, win)
    await waitFor('the lit zone', async () => (await zoneIsLit(page))[0])
    assert.equal(await drag.release(), 'dropped')
    await waitForToast(page, '成功导入 5 个文件')
    // The table shows the files with the preview pass that follows the import.
    await waitFor('the listed files', async () => (await tableRows(page)).length === 5)
    // In drop order; within a folder in the order the file system lists it.
    const names = (await tableRows(page)).map(([, name]) => name)
    assert.deepEqual(names.slice(0, 2).sort(), ['a 1.jpg', 'b.jpg'])
    assert.deepEqual(names.slice(2), ['loose.md', '报告.txt', 'x y'])
    assert.equal((await zoneIsLit(page))[0], false)
    assert.equal(new URL(page.url()).pathname, '/batch-rename', 'the view did not open a file')
  })

  test('a vanished path is reported, listed files skipped and the rest imported', async () => {
    writeFileSync(join(root, 'new.txt'), 'new')
    await sleep(900) // past the 500 ms after the previous drop
    const gone = join(root, 'gone.txt')
    const drag = await startDrag([gone, join(root, 'photos'), join(root, 'new.txt')])
    await overTheZone(page, win)
    assert.equal(await drag.release(), 'dropped')
    await waitForToast(page, `文件处理失败: ${gone}: No such file or directory (os error 2)`)
    await waitForToast(page, '2 个文件已存在,已自动跳过')
    await waitForToast(page, '成功导入 1 个文件')
    assert.equal(await headerText(page), '共 6 个文件')
  })
})
