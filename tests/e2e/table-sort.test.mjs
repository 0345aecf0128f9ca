// A sort orders the whole list, not only the rows the table has loaded: 400
// photos imported in the folder's own order, sorted by name both ways, read
// at the top and again after scrolling to the end.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { waitFor } from './harness.mjs'
import { folderWith } from './folders.mjs'
import { loadedRowCount, startWithFolder, tableRows } from './page-driver.mjs'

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
})
