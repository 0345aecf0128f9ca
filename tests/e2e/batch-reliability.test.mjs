// Batches that nothing can strand, on the real window with real files: a move
// into a sub-folder comes back where it was, a long chain whose last link is
// refused ends with every file named, and a run goes on (and is shown) while
// the user leaves the batch page and comes back.
import { after, afterEach, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, waitFor } from './harness.mjs'
import {
  clickButton,
  clickText,
  openBatchPage,
  startWithFolder,
  useScript,
  visible,
  waitForToast,
  xpathText,
} from './page-driver.mjs'
import { folderWith as filledFolder } from './folders.mjs'

// Wide margins: a loaded two-core machine may take many times the usual time.
const LONG_WAIT_MS = 240000

const scratch = mkdtempSync(join(tmpdir(), 'quorrel-reliable-'))
after(() => rmSync(scratch, { recursive: true, force: true }))

const folderWith = (name, files) => filledFolder(scratch, name, files)

/** Every file below the folder as "relative path: content", sorted. */
function contents(folder, prefix = '') {
  const found = []
  for (const entry of readdirSync(join(folder, prefix), { withFileTypes: true })) {
    const relative = prefix ? `${prefix}/${entry.name}` : entry.name
    if (entry.isDirectory()) found.push(...contents(folder, relative))
    else found.push(`${relative}: ${readFileSync(join(folder, relative), 'utf8')}`)
  }
  return found.sort()
}

let app
afterEach(async () => {
  await app?.close()
  app = undefined
})

async function openWithFolder(folder, count) {
  app = await startWithFolder(folder, count, LONG_WAIT_MS)
  return app.page
}

const isEnabled = async (page, text) => {
  const button = await visible(page, `.//button[${xpathText(text)}]`)
  return button !== null && !(await button.evaluate((b) => b.disabled))
}

/** The table's rows as "path/name", from the page's own file list. */
const listed = (page) =>
  page.$$eval('.file-list-container .file-table-body tbody tr', (rows) =>
    rows.map((row) => row.querySelectorAll('td')[2]?.textContent.trim()),
  )

test('a script move into a sub-folder is undone back into the folder, and redone', async () => {
  const folder = folderWith('move', ['a.txt', 'b.txt', 'sub/keep.txt'])
  const before = contents(folder)
  const page = await openWithFolder(folder, 3)
  await useScript(
    page,
    "function rename() { return nameWithoutExt === 'a' ? 'sub/a_m' : nameWithoutExt }",
  )
  await clickButton(page, '执行')
  await waitForToast(page, '重命名完成')
  const moved = ['b.txt: b.txt', 'sub/a_m.txt: a.txt', 'sub/keep.txt: sub/keep.txt']
  assert.deepEqual(contents(folder), moved)

  await sleep(1600) // the panel of the run fades first
  await clickButton(page, '撤销')
  await waitForToast(page, '撤销成功')
  assert.deepEqual(contents(folder), before)

  await sleep(1600)
  await clickButton(page, '重做')
  await waitForToast(page, '重做成功')
  assert.deepEqual(contents(folder), moved)
  // The list shows the moved file by its own name, not by a name with a folder in it.
  await waitFor('the moved file in the table', async () => (await listed(page)).includes('a_m.txt'))
})

test('a shift of 5,000 files whose last name is taken outside the list ends, every file named, the buttons live', async () => {
  const count = 5000
  const names = Array.from({ length: count }, (_, i) => `${i + 1}.txt`)
  const folder = folderWith('chain', names)
  const page = await openWithFolder(folder, count)
  // On disk, not listed: the last link of the chain cannot be renamed.
  writeFileSync(join(folder, `${count + 1}.txt`), 'outsider')
  const before = contents(folder)
  await useScript(page, 'function rename() { return String(Number(nameWithoutExt) + 1) }')

  await clickButton(page, '执行')
  const warning = await waitFor(
    'the warning naming the files',
    () =>
      page.evaluate(() => window.__toastLog.find((text) => text.startsWith('以下文件重命名失败'))),
    LONG_WAIT_MS,
  )
  const lines = warning.split('\n')
  assert.equal(lines.length, 1 + 100 + 1)
  assert.equal(lines[lines.length - 1], `另有 ${count - 100} 个文件…`)
  assert.deepEqual(contents(folder), before)
  await sleep(1600)
  assert.equal(await isEnabled(page, '执行'), true)
  assert.equal(await isEnabled(page, '刷新'), true)
})

test('a run goes on while the batch page is left, and is shown when it is entered again', async () => {
  const count = 100000
  const names = Array.from({ length: count }, (_, i) => `f${i}.txt`)
  const folder = folderWith('leave', names)
  const page = await openWithFolder(folder, count)
  await clickText(page, '新增/插入字符')
  await clickText(page, '启用规则')
  const input = await waitFor('the text to insert', () =>
    visible(page, './/input[@placeholder="请输入要插入的内容"]'),
  )
  await input.type('n')
  await sleep(2000)

  await clickButton(page, '执行')
  await waitFor('the progress panel', () => page.$('.progress-section'))
  await clickText(page, '首页')
  await waitFor('the home page', async () => (await page.$('.batch-rename-card')) === null)
  await openBatchPage(page)
  // Either still running (the panel and the disabled buttons show it) or just ended.
  // Read in one go: the batch may end between two separate questions to the page.
  const seen = await page.evaluate(() => {
    const shownButton = (text) =>
      [...document.querySelectorAll('button')].find(
        (button) => button.textContent.trim() === text && button.offsetParent !== null,
      )
    return {
      ended: window.__toastLog.includes('重命名完成'),
      panel: document.querySelector('.progress-section') !== null,
      undoEnabled: shownButton('撤销')?.disabled === false,
      refreshEnabled: shownButton('刷新')?.disabled === false,
    }
  })
  if (!seen.ended) {
    assert.deepEqual(seen, { ended: false, panel: true, undoEnabled: false, refreshEnabled: false })
  }
  await waitForToast(page, '重命名完成', LONG_WAIT_MS)
  const renamed = readdirSync(folder)
  assert.equal(renamed.length, count)
  assert.ok(renamed.every((name) => name.startsWith('nf')))
  // One batch in the history: a single undo brings every file back.
  await sleep(1600)
  await clickButton(page, '撤销')
  await waitForToast(page, '撤销成功', LONG_WAIT_MS)
  assert.deepEqual(readdirSync(folder).sort(), [...names].sort())
})
