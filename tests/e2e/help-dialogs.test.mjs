// The three help dialogs of the rule tabs in the real window: what opens them, what closes them,
// and how their carousels turn.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { sleep, startApp, waitFor } from './harness.mjs'
import { clickButton, clickText } from './page-driver.mjs'

/** The help dialogs on screen, each named by its title or, without one, its first heading. */
const openDialogs = (page) =>
  page.$$eval('.help-dialog', (all) =>
    all
      .filter((dialog) => dialog.getBoundingClientRect().width > 0)
      .map(
        (dialog) =>
          dialog.querySelector('.el-dialog__title')?.textContent.trim() ||
          dialog.querySelector('.slide-title')?.textContent.trim(),
      ),
  )

/** The position of the shown dialog's current slide, from 0. */
const currentSlide = (page) =>
  page.$$eval('.help-dialog', (all) => {
    const shown = all.find((dialog) => dialog.getBoundingClientRect().width > 0)
    return [...shown.querySelectorAll('.el-carousel__indicator')].findIndex((indicator) =>
      indicator.classList.contains('is-active'),
    )
  })

async function shownDialogBox(page) {
  for (const dialog of await page.$$('.help-dialog')) {
    if (await dialog.isVisible()) return dialog.boundingBox()
  }
  return null
}

const openers = [
  {
    tab: '全新命名',
    open: async (page) => (await page.$('.template-help-button')).click(),
    name: '🔍 可用变量说明',
  },
  {
    tab: '正则替换',
    open: (page) => clickButton(page, '正则表达式帮助'),
    name: '正则表达式使用帮助',
  },
  { tab: '自定义JS', open: (page) => clickButton(page, '查看使用帮助'), name: '自定义JS使用帮助' },
]

async function openHelp(page, opener) {
  await clickText(page, opener.tab)
  // The opener is clicked where it stands once its tab is shown and laid out: a click computed
  // while the pane still lays out lands beside a button that has moved, on a loaded machine.
  await waitFor(`the tab ${opener.tab}`, () =>
    page.$$eval(
      '.el-tabs__item.is-active',
      (tabs, name) => tabs.some((tab) => tab.textContent.trim() === name),
      opener.tab,
    ),
  )
  await sleep(300)
  await opener.open(page)
  await waitFor(`the dialog ${opener.name}`, async () => (await openDialogs(page)).length === 1)
  // Let the opening animation end before measuring or clicking around the dialog.
  await sleep(500)
}

async function closed(page) {
  await waitFor('the dialog to close', async () => (await openDialogs(page)).length === 0)
}

describe('the help dialogs', () => {
  let app
  let page

  before(async () => {
    app = await startApp()
    page = app.page
    await clickText(page, '批量重命名')
    await page.waitForSelector('.batch-rename-card')
  })

  after(async () => {
    await app?.close()
  })

  for (const opener of openers) {
    test(`the help of "${opener.tab}" opens ${opener.name} alone, and Escape closes it`, async () => {
      await openHelp(page, opener)
      assert.deepEqual(await openDialogs(page), [opener.name])
      await page.keyboard.press('Escape')
      await closed(page)
    })
  }

  for (const opener of openers) {
    test(`${opener.name} sits centred in the window and fits it, over a backdrop without a scroll bar`, async () => {
      await openHelp(page, opener)
      const { dialog, overlay, window } = await page.evaluate(() => {
        const shown = [...document.querySelectorAll('.help-dialog')].find(
          (candidate) => candidate.getBoundingClientRect().width > 0,
        )
        const backdrop = shown.closest('.el-overlay-dialog')
        return {
          dialog: shown.getBoundingClientRect().toJSON(),
          overlay: {
            scrolls: backdrop.scrollHeight > backdrop.clientHeight,
            barWidth: backdrop.offsetWidth - backdrop.clientWidth,
          },
          window: { width: window.innerWidth, height: window.innerHeight },
        }
      })
      assert.equal(dialog.width, 800)
      assert.ok(
        Math.abs(dialog.left + dialog.width / 2 - window.width / 2) <= 0.5,
        `${dialog.left}`,
      )
      assert.ok(
        dialog.top >= 0 && dialog.bottom <= window.height,
        `${dialog.top}..${dialog.bottom}`,
      )
      // As high as 15 % of the window, no lower, and centred when that would not fit.
      const top = Math.min(0.15 * window.height, (window.height - dialog.height) / 2)
      assert.ok(Math.abs(dialog.top - top) <= 1, `top ${dialog.top}, expected ${top}`)
      assert.deepEqual(overlay, { scrolls: false, barWidth: 0 })
      await page.keyboard.press('Escape')
      await closed(page)
    })
  }

  test('a click on the backdrop closes a dialog', async () => {
    await openHelp(page, openers[2])
    const box = await shownDialogBox(page)
    await page.mouse.click(Math.max(5, box.x - 40), box.y + 100)
    await closed(page)
  })

  test('the arrows loop, and a dialog reopens on the slide it showed', async () => {
    await openHelp(page, openers[0])
    assert.equal(await currentSlide(page), 0)
    const box = await shownDialogBox(page)
    await page.mouse.move(box.x + box.width / 2, box.y + 300)
    const left = await page.waitForSelector('.help-dialog .el-carousel__arrow--left', {
      visible: true,
    })
    await left.click()
    // The template dialog's sixth slide (字符转换) is its last.
    await waitFor('the last slide', async () => (await currentSlide(page)) === 5)
    await page.keyboard.press('Escape')
    await closed(page)
    await openHelp(page, openers[0])
    assert.equal(await currentSlide(page), 5)
    await page.keyboard.press('Escape')
    await closed(page)
  })

  test('the regex dialog turns by itself every 4 s, and not while the mouse rests on it', async () => {
    // The cycle has run since the dialog was first opened; the pointer stays off the carousel.
    await page.mouse.move(2, 2)
    await openHelp(page, openers[1])
    const turn = async (from, timeoutMs) => {
      await waitFor(
        'the next slide',
        async () => (await currentSlide(page)) === (from + 1) % 3,
        timeoutMs,
      )
      return (from + 1) % 3
    }
    let slide = await turn(await currentSlide(page), 6000)
    await sleep(2500)
    assert.equal(await currentSlide(page), slide, 'no turn within 2.5 s of the last')
    slide = await turn(slide, 4000)

    const box = await shownDialogBox(page)
    await page.mouse.move(box.x + box.width / 2, box.y + 250)
    await sleep(6000)
    assert.equal(await currentSlide(page), slide, 'no turn while the mouse rests on it')

    await page.mouse.move(2, 2)
    await sleep(2500)
    assert.equal(await currentSlide(page), slide, 'the cycle starts over when the mouse leaves')
    await turn(slide, 5000)
    await page.keyboard.press('Escape')
    await closed(page)
  })
})
