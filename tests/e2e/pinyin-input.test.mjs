// Chinese typed as a person types it: pinyin keys through the X server to IBus's libpinyin
// engine, which composes them in the rule's field until a candidate is chosen. The preview
// follows the chosen text only: never the letters, nor what the engine shows while it composes;
// and the editing keys pressed during a composition leave the field behind it alone.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { waitFor } from './harness.mjs'
import { inputMethodMissing, startPinyinInputMethod } from './input-method.mjs'
import {
  byPlaceholder,
  clickText,
  startWithFolder,
  tableRows,
  typeInto,
  visible,
  xpathText,
} from './page-driver.mjs'
import { clickElement, pressKeys, programWindow, sendKeys, typeText } from './x-input.mjs'

const SHOTS = process.env.QUORREL_E2E_SHOTS
const NAME = '头发.txt'
// The first conversion between the scripts builds its dictionary in the web view.
const LOAD_WAIT_MS = 60_000

const TEMPLATE_PLACEHOLDER =
  '输入命名模板，例如：<name>_<date.now:YYYY-MM-DD>_<###>；元数据：<model>_<artist>'

const activeField = (placeholder) =>
  `.el-tab-pane:not([style*="display: none"]) input[placeholder="${placeholder}"]`

/**
 * Keeps in the page's `__newNamesSeen` every new name the table shows from now on, and in
 * `__composing` whether the field is composing.
 */
function watch(page, selector) {
  return page.evaluate((selector) => {
    window.__newNamesSeen = []
    const record = () => {
      for (const row of document.querySelectorAll(
        '.file-list-container .file-table-body tbody tr',
      )) {
        const cells = row.querySelectorAll('td')
        if (cells.length > 3) window.__newNamesSeen.push(cells[3].textContent.trim())
      }
    }
    record()
    new MutationObserver(record).observe(document.querySelector('.file-list-container'), {
      childList: true,
      subtree: true,
      characterData: true,
    })
    const field = document.querySelector(selector)
    window.__composing = false
    field.addEventListener('compositionstart', () => (window.__composing = true))
    field.addEventListener('compositionend', () => (window.__composing = false))
  }, selector)
}

const newNamesSeen = (page) => page.evaluate(() => [...new Set(window.__newNamesSeen)])

const composingIn = (page, selector) =>
  waitFor('the input method to compose', () =>
    page.evaluate(
      (selector) => window.__composing && document.querySelector(selector).value !== '',
      selector,
    ),
  )

const newName = async (page) => (await tableRows(page))[0]?.[2]

async function waitForNewName(page, expected, timeoutMs = undefined) {
  await waitFor(
    `the new name ${expected}`,
    async () => (await newName(page)) === expected,
    timeoutMs,
  ).catch(async () => assert.equal(await newName(page), expected))
}

const missing = inputMethodMissing()

describe('pinyin typed through IBus (libpinyin)', { skip: missing ?? false }, () => {
  let inputMethod
  let root
  let app

  before(async () => {
    inputMethod = await startPinyinInputMethod()
    root = mkdtempSync(join(tmpdir(), 'quorrel-pinyin-'))
    writeFileSync(join(root, NAME), NAME)
  })

  after(async () => {
    await app?.close()
    await inputMethod?.stop()
    if (root) rmSync(root, { recursive: true, force: true })
  })

  /** Starts the program alone: keys go to the one window of that title. */
  async function open() {
    await app?.close()
    app = await startWithFolder(root, 1, undefined, inputMethod.env)
    return { page: app.page, win: await programWindow() }
  }

  test('into "插入内容": the preview shows the chosen Chinese, converted by "字符转换"', async () => {
    const { page, win } = await open()
    await clickText(page, '字符转换')
    await clickText(page, '启用规则')
    const scripts = await waitFor('the switch of 简繁转换', () =>
      visible(
        page,
        `.//div[contains(@class,"el-form-item")][./*[contains(@class,"el-form-item__label") and ${xpathText('简繁转换')}]]` +
          '//label[contains(@class,"el-checkbox")]',
      ),
    )
    await scripts.click()
    await waitForNewName(page, '頭髮.txt', LOAD_WAIT_MS)

    await clickText(page, '新增/插入字符')
    await clickText(page, '启用规则')
    const field = activeField('请输入要插入的内容')
    await page.waitForSelector(field, { visible: true })
    await watch(page, field)
    await clickElement(page, win, field)
    await waitFor('the field to have the focus', () =>
      page.$eval(field, (input) => input === document.activeElement),
    )

    typeText(win, 'zhongwen')
    await composingIn(page, field)
    sendKeys('space')
    await waitForNewName(page, '中文頭髮.txt')
    assert.equal(await page.$eval(field, (input) => input.value), '中文')
    if (SHOTS) execFileSync('import', ['-window', 'root', join(SHOTS, 'pinyin-chosen.png')])

    // Ctrl+A and Ctrl+Z while "toufa" composes: neither selects nor undoes what is in the
    // field, nor reaches the list behind it.
    typeText(win, 'toufa')
    await composingIn(page, field)
    pressKeys(win, 'ctrl+a')
    pressKeys(win, 'ctrl+z')
    sendKeys('1')
    await waitForNewName(page, '中文頭髮頭髮.txt')
    assert.equal(await page.$eval(field, (input) => input.value), '中文头发')
    assert.equal(
      await page.$$eval('.file-table-body .el-checkbox.is-checked', (boxes) => boxes.length),
      0,
    )

    // Only names of chosen text, never "zhongwen", "zhong w", a candidate shown while
    // composing, or the field's text before a composition was chosen.
    assert.deepEqual(await newNamesSeen(page), ['頭髮.txt', '中文頭髮.txt', '中文頭髮頭髮.txt'])
  })

  test('into the naming template: the preview shows the chosen Chinese', async () => {
    const { page, win } = await open()
    await clickText(page, '全新命名')
    await clickText(page, '启用规则')
    const field = activeField(TEMPLATE_PLACEHOLDER)
    await page.waitForSelector(field, { visible: true })
    // Typed past the input method: in Chinese mode it writes 《 for <.
    await typeInto(page, byPlaceholder(TEMPLATE_PLACEHOLDER), '<name>_')
    await waitForNewName(page, '头发_.txt')
    await watch(page, field)
    await clickElement(page, win, field)
    pressKeys(win, 'End')

    typeText(win, 'zhongwen')
    await composingIn(page, field)
    sendKeys('space')
    await waitForNewName(page, '头发_中文.txt')
    assert.equal(await page.$eval(field, (input) => input.value), '<name>_中文')
    if (SHOTS) execFileSync('import', ['-window', 'root', join(SHOTS, 'pinyin-template.png')])
    assert.deepEqual(await newNamesSeen(page), ['头发_.txt', '头发_中文.txt'])
  })
})
