// The menu's keys pressed on the real window: imports from any page, the
// directory column, a batch executed, undone and redone on disk, and the
// editing keys left to a rule's text field.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, startApp, waitFor } from './harness.mjs'
import {
  clickText,
  headerText,
  tableRows,
  visible,
  waitForToast,
  xpathText,
} from './page-driver.mjs'
import {
  clickAt,
  clickElement,
  focusWindow,
  pressKeys,
  programWindow,
  sendKeys,
  typeText,
} from './x-input.mjs'

const NAMES = ['a b.txt', '照片.jpg', 'notes', '.hidden', 'emoji 😀.md']
// Past the 500 ms of a menu command's flag, with room for a loaded machine.
const PAST_GUARD_MS = 900

const namesIn = (folder) => readdirSync(folder).sort()

const isDisabled = async (page, text) => {
  const button = await visible(page, `.//button[${xpathText(text)}]`)
  return button.evaluate((b) => b.disabled)
}

describe('the menu keys on the window', () => {
  let app
  let page
  let win
  let root
  let folder

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'quorrel-keys-'))
    folder = join(root, 'files')
    mkdirSync(folder)
    for (const name of NAMES) writeFileSync(join(folder, name), name)
    app = await startApp({ dialogAnswers: [[folder], null] })
    page = app.page
    win = await programWindow()
  })

  after(async () => {
    await app?.close()
    if (root) rmSync(root, { recursive: true, force: true })
  })

  test('Ctrl+O on the Home page opens the batch page and its folder dialog', async () => {
    assert.equal(new URL(page.url()).pathname, '/')
    pressKeys(win, 'ctrl+o')
    await waitForToast(page, `成功导入 ${NAMES.length} 个文件`)
    assert.equal(new URL(page.url()).pathname, '/batch-rename')
    assert.deepEqual(
      app.dialogLog().map((dialog) => dialog.kind),
      ['folder'],
    )
    assert.equal(await headerText(page), `共 ${NAMES.length} 个文件`)
  })

  test('Ctrl+Shift+O opens the file dialog', async () => {
    await sleep(1500) // past the 1000 ms of the menu import's flag
    pressKeys(win, 'ctrl+shift+o')
    await waitForToast(page, '未选择文件')
    const last = app.dialogLog().at(-1)
    assert.equal(last.kind, 'files')
    assert.equal(last.multiple, true)
  })

  test('Ctrl+P shows the directory column', async () => {
    const headers = () =>
      page.$$eval('.file-list-container .el-table__header-wrapper th', (cells) =>
        cells.map((cell) => cell.textContent.trim()),
      )
    assert.ok(!(await headers()).includes('目录'))
    // The file import before shares this command's flag, which stays up for
    // 500 ms after its toast; a key pressed meanwhile is dropped, as it should be.
    await sleep(PAST_GUARD_MS)
    pressKeys(win, 'ctrl+p')
    await waitFor('the directory column', async () => (await headers()).includes('目录'))
  })

  test('Ctrl+Enter renames on disk; Ctrl+Z and Ctrl+Shift+Z undo and redo it', async () => {
    await clickText(page, '新增/插入字符')
    await clickText(page, '启用规则')
    await clickText(page, '序号')
    await waitFor(
      'the numbered names',
      async () => (await tableRows(page))[0]?.[2] !== (await tableRows(page))[0]?.[1],
    )
    const original = namesIn(folder)
    const renamed = (await tableRows(page)).map(([, , newName]) => newName).sort()

    await sleep(PAST_GUARD_MS)
    pressKeys(win, 'ctrl+Return')
    await waitForToast(page, '重命名完成')
    assert.deepEqual(namesIn(folder), renamed)

    await sleep(PAST_GUARD_MS)
    pressKeys(win, 'ctrl+z')
    await waitForToast(page, '撤销成功')
    assert.deepEqual(namesIn(folder), original)

    await sleep(PAST_GUARD_MS)
    pressKeys(win, 'ctrl+shift+z')
    await waitForToast(page, '重做成功')
    assert.deepEqual(namesIn(folder), renamed)
  })

  test('in a rule text field the editing keys act on the text only', async () => {
    const onDisk = namesIn(folder)
    await clickText(page, '正则替换')
    const field = '.el-tab-pane:not([style*="display: none"]) input[placeholder="请输入正则表达式"]'
    await page.waitForSelector(field, { visible: true })
    await sleep(PAST_GUARD_MS)
    await clickElement(page, win, field)
    await waitFor('the field to have the focus', () =>
      page.$eval(field, (input) => input === document.activeElement),
    )
    typeText(win, 'abc')
    await waitFor('the typed text', () => page.$eval(field, (input) => input.value === 'abc'))

    pressKeys(win, 'ctrl+a')
    await waitFor('the text selected', () =>
      page.$eval(field, (input) => input.selectionStart === 0 && input.selectionEnd === 3),
    )
    assert.equal(await page.$$eval('.file-table-body .el-checkbox.is-checked', (c) => c.length), 0)
    assert.equal(await isDisabled(page, '删除选中文件'), true)

    // Each typed letter is one step back; the last press finds nothing left
    // to undo in the field and still stays with it.
    pressKeys(win, 'ctrl+z')
    await waitFor('one letter undone', () => page.$eval(field, (input) => input.value === 'ab'))
    pressKeys(win, 'ctrl+z', 'ctrl+z', 'ctrl+z')
    await waitFor('the typing undone', () => page.$eval(field, (input) => input.value === ''))
    pressKeys(win, 'ctrl+shift+z')
    await waitFor('a letter redone', () => page.$eval(field, (input) => input.value === 'a'))
    pressKeys(win, 'ctrl+BackSpace', 'ctrl+shift+BackSpace')
    await waitFor('the word deleted', () => page.$eval(field, (input) => input.value === ''))

    await sleep(1500)
    assert.deepEqual(namesIn(folder), onDisk)
    assert.equal(await isDisabled(page, '重做'), true, 'the batch was not undone')
    assert.equal(await headerText(page), `共 ${NAMES.length} 个文件`)
    assert.equal(await page.$$eval('.el-message-box', (boxes) => boxes.length), 0)
  })

  for (const [entry, shown] of [
    ['首页', '.home-container'],
    ['关于', '.about-container'],
  ]) {
    test(`Ctrl+A on the page "${entry}" opens the batch page with every row ticked`, async () => {
      await clickText(page, entry)
      await page.waitForSelector(shown)
      await sleep(PAST_GUARD_MS)
      pressKeys(win, 'ctrl+a')
      const ticked = () =>
        page.$$eval('.file-table-body .el-checkbox.is-checked', (boxes) => boxes.length)
      await waitFor('every row ticked', async () => (await ticked()) === NAMES.length)
      assert.equal(new URL(page.url()).pathname, '/batch-rename')
      // The ticks stay once the page has settled.
      await sleep(1000)
      assert.equal(await ticked(), NAMES.length)
      assert.equal(await isDisabled(page, '删除选中文件'), false)
    })
  }
})

describe('the Quorrel menu', () => {
  test('Quit closes the window and ends the program with status 0', async () => {
    const app = await startApp()
    try {
      const win = await programWindow()
      focusWindow(win)
      clickAt({ x: win.x + 25, y: win.y + 10 }) // the menu's title, first in the menu bar
      await sleep(500)
      sendKeys('Up', 'Return') // from the top, Up goes round to the last item: Quit
      const { code, signal } = await app.exited
      assert.deepEqual({ code, signal }, { code: 0, signal: null })
    } finally {
      await app.close()
    }
  })
})
