// The "帮助" and "Quorrel" menus act: "关于 Quorrel" shows the About page,
// "反馈问题" and "检查更新..." open the project's addresses in the system's
// browser, and the items without an address ("使用文档" in the test host's
// build) and "偏好设置..." (the program has no settings) are greyed.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { sleep, startApp, waitFor } from './harness.mjs'
import { programWindow, sendKeys } from './x-input.mjs'
import { clickItem, itemLooks, openMenu } from './menu-look.mjs'

// Where the menus' titles lie, from the window's left edge.
const QUORREL_MENU_X = 25
const HELP_MENU_X = 195
// Past the 500 ms of a menu command's flag, with room for a loaded machine.
const PAST_GUARD_MS = 900

describe('the help menu', () => {
  let app
  let page
  let win

  before(async () => {
    app = await startApp()
    page = app.page
    win = await programWindow()
  })

  after(async () => {
    await app?.close()
  })

  async function expectLooks(titleX, looks) {
    await openMenu(win, titleX)
    try {
      await waitFor(
        `the menu to look ${looks.join(', ')}`,
        () => JSON.stringify(itemLooks(win)) === JSON.stringify(looks),
      )
    } finally {
      sendKeys('Escape')
    }
  }

  test('greys "偏好设置..." and the items whose address the build left unset', async () => {
    // 偏好设置..., Hide, Quit
    await expectLooks(QUORREL_MENU_X, ['greyed', 'live', 'live'])
    // 使用文档, 检查更新..., 反馈问题, 关于 Quorrel
    await expectLooks(HELP_MENU_X, ['greyed', 'live', 'live', 'live'])
  })

  for (const [index, label, address] of [
    [1, '检查更新...', 'https://quorrel.test/source/releases'],
    [2, '反馈问题', 'https://quorrel.test/issues'],
  ]) {
    test(`"${label}" opens ${address} and the page stays`, async () => {
      const before = app.openedUrls().length
      const path = new URL(page.url()).pathname
      await sleep(PAST_GUARD_MS)
      await openMenu(win, HELP_MENU_X)
      clickItem(win, index)
      await waitFor('the opened address', () => app.openedUrls().length > before)
      assert.deepEqual(app.openedUrls().slice(before), [address])
      assert.equal(new URL(page.url()).pathname, path)
    })
  }

  test('"关于 Quorrel" shows the About page', async () => {
    await sleep(PAST_GUARD_MS)
    await openMenu(win, HELP_MENU_X)
    clickItem(win, 3)
    await page.waitForSelector('.about-container')
    assert.equal(new URL(page.url()).pathname, '/about')
  })

  test('"使用文档", greyed, opens nothing', async () => {
    const before = app.openedUrls().length
    await sleep(PAST_GUARD_MS)
    await openMenu(win, HELP_MENU_X)
    clickItem(win, 0)
    await sleep(1000)
    sendKeys('Escape')
    assert.equal(app.openedUrls().length, before)
  })
})
