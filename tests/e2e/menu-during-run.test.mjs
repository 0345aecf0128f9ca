// While a batch is in flight the menu greys the items that would start
// another run, and their keys do nothing; once it has ended they are live
// again. The batch is held in flight by its own question: two files would
// get one name, and "执行" asks whether to rename the rest before it renames
// anything.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, startApp, waitFor } from './harness.mjs'
import {
  clickButton,
  openBatchPage,
  useScript,
  visible,
  waitForToast,
  xpathText,
} from './page-driver.mjs'
import { programWindow, pressKeys, sendKeys } from './x-input.mjs'
import { itemLooks, openMenu } from './menu-look.mjs'

const NAMES = ['a1.txt', 'a2.txt', 'b.txt', 'c.txt']
// a1.txt and a2.txt would both become a.txt; the others are upper-cased.
const CLASHING_SCRIPT =
  "function rename() { return nameWithoutExt.startsWith('a') ? 'a' : nameWithoutExt.toUpperCase() }"
// Past the 500 ms of a menu command's flag, with room for a loaded machine.
const PAST_GUARD_MS = 900
const SHOTS = process.env.QUORREL_E2E_SHOTS

// Where the menus' titles lie, from the window's left edge.
const FILE_MENU_X = 80
const OPERATIONS_MENU_X = 157

// 导入文件夹..., 导入文件..., 保存规则…, 载入规则…, 全选, 取消全选, 删除选中, 清空列表
const FILE_MENU_BUSY = ['greyed', 'greyed', 'greyed', 'greyed', 'live', 'live', 'greyed', 'greyed']
// 执行重命名, 撤销, 重做
const OPERATIONS_MENU_BUSY = ['greyed', 'greyed', 'greyed']

/** Opens a menu and waits until its items look as given, top to bottom; closes it again. */
async function expectMenuLook(win, titleX, looks, shot) {
  await openMenu(win, titleX)
  try {
    await waitFor(
      `the menu to look ${looks.join(', ')}`,
      () => JSON.stringify(itemLooks(win)) === JSON.stringify(looks),
      20000,
    )
  } finally {
    if (SHOTS && shot) {
      itemLooks(win, join(SHOTS, `${shot}-menu.png`))
      execFileSync('import', ['-window', 'root', join(SHOTS, `${shot}-screen.png`)])
    }
    sendKeys('Escape')
  }
}

describe('the menu while a batch is in flight', () => {
  let app
  let page
  let win
  let root
  let folder

  const namesIn = () => readdirSync(folder).sort()

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'quorrel-menu-run-'))
    folder = join(root, 'files')
    mkdirSync(folder)
    for (const name of NAMES) writeFileSync(join(folder, name), name)
    app = await startApp({ dialogAnswers: [[folder]] })
    page = app.page
    win = await programWindow()
    await openBatchPage(page)
    await clickButton(page, '选择文件夹')
    await waitForToast(page, `成功导入 ${NAMES.length} 个文件`)
    await useScript(page, CLASHING_SCRIPT)
  })

  after(async () => {
    await app?.close()
    if (root) rmSync(root, { recursive: true, force: true })
  })

  test('greys the items that start a run, drops their keys, and enables them after', async () => {
    await expectMenuLook(win, FILE_MENU_X, Array(8).fill('live'))

    await clickButton(page, '执行')
    await waitFor('the question', () =>
      visible(page, './/*[contains(text(), "是否重命名其余 2 个文件")]'),
    )
    await expectMenuLook(win, FILE_MENU_X, FILE_MENU_BUSY, 'file-menu-busy')
    await expectMenuLook(win, OPERATIONS_MENU_X, OPERATIONS_MENU_BUSY, 'operations-menu-busy')
    // The page's own rule-file buttons are greyed alike.
    for (const label of ['保存规则…', '载入规则…']) {
      const button = await visible(page, `.//button[${xpathText(label)}]`)
      assert.equal(await button.evaluate((b) => b.disabled), true, label)
    }

    // The focus is on a button of the question, outside any text field:
    // Ctrl+Z and Ctrl+Shift+Z go to the menu through the page, Ctrl+O and
    // Ctrl+Shift+O are the window's own shortcuts.
    const dialogsBefore = app.dialogLog().length
    pressKeys(win, 'ctrl+z', 'ctrl+shift+z', 'ctrl+o', 'ctrl+shift+o')
    await sleep(PAST_GUARD_MS)
    assert.equal(app.dialogLog().length, dialogsBefore, 'no dialog was opened')
    assert.deepEqual(namesIn(), NAMES)

    await clickButton(page, '确定')
    await waitForToast(page, '重命名完成')
    const renamed = ['B.txt', 'C.txt', 'a1.txt', 'a2.txt']
    assert.deepEqual(namesIn(), renamed)
    await expectMenuLook(win, OPERATIONS_MENU_X, ['live', 'live', 'live'], 'operations-menu-after')
    await expectMenuLook(win, FILE_MENU_X, Array(8).fill('live'))
    // Nothing pressed during the run was kept for later.
    assert.deepEqual(namesIn(), renamed)

    await sleep(PAST_GUARD_MS)
    pressKeys(win, 'ctrl+z')
    await waitForToast(page, '撤销成功')
    assert.deepEqual(namesIn(), NAMES)
  })

  // Last: the reloaded page starts with an empty list.
  test('a page reloaded in the middle of a run leaves no item greyed', async () => {
    await sleep(PAST_GUARD_MS)
    await clickButton(page, '执行')
    await waitFor('the question', () =>
      visible(page, './/*[contains(text(), "是否重命名其余 2 个文件")]'),
    )
    await expectMenuLook(win, OPERATIONS_MENU_X, OPERATIONS_MENU_BUSY)
    await page.reload()
    await page.waitForSelector('#app .app-wrapper')
    await expectMenuLook(win, OPERATIONS_MENU_X, ['live', 'live', 'live'])
    await expectMenuLook(win, FILE_MENU_X, Array(8).fill('live'))
    assert.deepEqual(namesIn(), NAMES)
  })
})
