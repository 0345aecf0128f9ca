// A sort orders the whole list, not only the rows the table has loaded: 400
// photos imported in the folder's own order, sorted by name both ways, read
// at the top and again after scrolling to the end.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { execFileSync } from 'node:child_process'
import { waitFor } from './harness.mjs'
import { folderWith } from './folders.mjs'
import {
  byPlaceholder,
  clickButton,
  clickText,
  loadedRowCount,
  startWithFolder,
  tableRows,
  typeInto,
  waitForToast,
} from './page-driver.mjs'

const SHOTS = process.env.QUORREL_E2E_SHOTS
const COUNT = 400
const NAMES = Array.from({ length: COUNT }, (_, i) => `DSC_${1001 + i}.jpg`)

/** The names in an order of no column: every 7th, wrapping around. */
const scattered = NAMES.map((_, i) => NAMES[(i * 7) % COUNT])

const caret = (order) => `.file-table-header th:nth-child(3) .caret-wrapper .sort-caret.${order}`

/** The old names of the rows drawn, top to bottom. */
const drawnNames = async (page) => (await tableRows(page)).map(([, name]) => name)

async function scrollTo(page, where) {
  await page.$eval(
    '.file-table-body .el-scrollbar__wrap',
    (body, where) => {
      body.scrollTop = where === 'end' ? body.scrollHeight : 0
      body.dispatchEvent(new Event('scroll'))
    },
    where,
  )
}

/** Scrolls down until every row is loaded, and stays at the end. */
async function scrollToEnd(page) {
  await waitFor('every row loaded', async () => {
    await scrollTo(page, 'end')
    return (await loadedRowCount(page)) === COUNT
  })
  await scrollTo(page, 'end')
}

/** How many table rows lie wholly in the window above the buttons, and whether "执行" does. */
const inView = (page) =>
  page.evaluate(() => {
    const buttons = document.querySelector('.operation-buttons').getBoundingClientRect()
    // The body draws a few rows beyond its box, which it clips.
    const box = document
      .querySelector('.file-list-container .file-table-body')
      .getBoundingClientRect()
    const rows = [...document.querySelectorAll('.file-list-container .file-table-body tbody tr')]
    const shown = rows.filter((row) => {
      const { top, bottom } = row.getBoundingClientRect()
      return top >= Math.max(0, box.top) && bottom <= Math.min(innerHeight, buttons.top, box.bottom)
    })
    const execute = [...document.querySelectorAll('.operation-buttons button')]
      .find((button) => button.textContent.trim() === '执行')
      .getBoundingClientRect()
    return {
      rows: shown.length,
      execute: execute.top >= 0 && execute.bottom <= innerHeight,
      at: [execute.top, execute.bottom],
      window: [innerWidth, innerHeight],
    }
  })

describe('sorting the file table', () => {
  let app
  let root

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'quorrel-sort-'))
    app = await startWithFolder(folderWith(root, 'photos', scattered), COUNT)
  })

  after(async () => {
    await app?.close()
    if (root) rmSync(root, { recursive: true, force: true })
  })

  test('after the import at 1250 × 800, at least 8 rows and "执行" show without scrolling', async () => {
    const { page } = app
    let seen
    await waitFor('8 rows and "执行" in view', async () => {
      seen = await inView(page)
      return seen.rows >= 8 && seen.execute
    }).catch(() => {})
    if (SHOTS) execFileSync('import', ['-window', 'root', join(SHOTS, 'imported-400.png')])
    assert.deepEqual(seen.window, [1250, 800])
    assert.ok(seen.rows >= 8, `${seen.rows} rows show`)
    assert.ok(seen.execute, `"执行" shows: ${JSON.stringify(seen)}`)
  })

  for (const [order, first, last] of [
    ['ascending', 'DSC_1001.jpg', 'DSC_1400.jpg'],
    ['descending', 'DSC_1400.jpg', 'DSC_1001.jpg'],
  ]) {
    test(`by "原文件名" ${order}: ${first} first, ${last} last`, async () => {
      const { page } = app
      await scrollTo(page, 'top')
      await page.click(caret(order))
      await waitFor(`${first} on top`, async () => (await drawnNames(page))[0] === first)
      const top = await drawnNames(page)
      const expected = [...NAMES].sort()
      if (order === 'descending') expected.reverse()
      assert.deepEqual(top, expected.slice(0, top.length))
      assert.equal((await tableRows(page))[0][0], '1')

      await scrollToEnd(page)
      await waitFor(`${last} at the end`, async () => (await drawnNames(page)).at(-1) === last)
      const end = await tableRows(page)
      assert.equal(end.at(-1)[0], String(COUNT))
      assert.deepEqual(
        end.map(([, name]) => name),
        expected.slice(COUNT - end.length),
      )
    })
  }

  // Last: renames the files.
  test('the progress panel of a run does not push "执行" down', async () => {
    const { page } = app
    await clickText(page, '启用规则')
    await typeInto(page, byPlaceholder('请输入字符串的取值'), 'DSC')
    await typeInto(page, byPlaceholder('请输入新字符串（如果是删除，则无需输入）'), 'IMG')
    await waitFor('the new names', async () => (await tableRows(page))[0]?.[2].startsWith('IMG'))
    const executeTop = () =>
      page.$$eval(
        '.operation-buttons button',
        (buttons) =>
          buttons.find((b) => b.textContent.trim() === '执行').getBoundingClientRect().top,
      )
    await page.$$eval('.operation-buttons button', (buttons) =>
      buttons.find((b) => b.textContent.trim() === '执行').scrollIntoView({ block: 'end' }),
    )
    const before = await executeTop()
    await clickButton(page, '执行')
    await page.waitForSelector('.progress-section')
    if (SHOTS) execFileSync('import', ['-window', 'root', join(SHOTS, 'progress-panel.png')])
    assert.equal(await executeTop(), before)
    await waitForToast(page, '重命名完成')
  })
})
