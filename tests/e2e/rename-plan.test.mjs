// Swaps, shifts and clashes on the real window with real files: the plan gets
// swaps and shifts right, and clashes are marked before anything is touched.
import { after, afterEach, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, waitFor } from './harness.mjs'
import { clickButton, useScript, visible, waitForToast, startWithFolder } from './page-driver.mjs'
import { folderWith as filledFolder } from './folders.mjs'

const scratch = mkdtempSync(join(tmpdir(), 'quorrel-plan-'))
after(() => rmSync(scratch, { recursive: true, force: true }))

const folderWith = (name, files) => filledFolder(scratch, name, files)

/** Every file of the folder as "name: content". */
const contents = (folder) =>
  readdirSync(folder)
    .sort()
    .map((name) => `${name}: ${readFileSync(join(folder, name), 'utf8')}`)

let app
afterEach(async () => {
  await app?.close()
  app = undefined
})

async function openWithFolder(folder, count) {
  app = await startWithFolder(folder, count)
  return app.page
}

async function executeAndUndo(page, folder, before, afterRename) {
  await clickButton(page, '执行')
  await waitForToast(page, '重命名完成')
  assert.deepEqual(contents(folder), afterRename)
  await sleep(1600) // the panel of the run fades first
  await clickButton(page, '撤销')
  await waitForToast(page, '撤销成功')
  assert.deepEqual(contents(folder), before)
}

test('a script swapping two names renames both, and undo swaps them back', async () => {
  const folder = folderWith('swap', ['a.txt', 'b.txt', 'c.txt'])
  const before = contents(folder)
  const page = await openWithFolder(folder, 3)
  await useScript(
    page,
    "function rename() { return { a: 'b', b: 'a' }[nameWithoutExt] || nameWithoutExt }",
  )
  await executeAndUndo(page, folder, before, ['a.txt: b.txt', 'b.txt: a.txt', 'c.txt: c.txt'])
})

test('a script shifting 100 numbered files by one renames them all, and undo shifts back', async () => {
  const names = Array.from({ length: 100 }, (_, i) => `${i + 1}.jpg`)
  const folder = folderWith('shift', names)
  const before = contents(folder)
  const page = await openWithFolder(folder, 100)
  await useScript(page, 'function rename() { return String(Number(nameWithoutExt) + 1) }')
  const shifted = names.map((name, i) => `${i + 2}.jpg: ${name}`).sort()
  await executeAndUndo(page, folder, before, shifted)
})

test('two rows getting one name are marked before "执行", which asks first', async () => {
  const folder = folderWith('clash', ['a1.txt', 'a2.txt', 'b.txt'])
  const page = await openWithFolder(folder, 3)
  // a1.txt and a2.txt both become a.txt; b.txt becomes B.txt.
  await useScript(
    page,
    "function rename() { return nameWithoutExt.startsWith('a') ? 'a' : nameWithoutExt.toUpperCase() }",
  )
  await waitFor('the conflict count', async () =>
    (await page.$eval('.card-header', (h) => h.textContent)).includes('2 个冲突'),
  )
  const marked = await page.$$eval('.file-list-container td.conflict-name', (cells) =>
    cells.map((cell) => cell.textContent.trim()),
  )
  assert.equal(marked.length, 2)

  await clickButton(page, '执行')
  await waitFor('the question', () =>
    visible(page, './/*[contains(text(), "是否重命名其余 1 个文件")]'),
  )
  assert.deepEqual(readdirSync(folder).sort(), ['a1.txt', 'a2.txt', 'b.txt'])
  await clickButton(page, '确定')
  await waitForToast(page, '重命名完成')
  assert.deepEqual(contents(folder), ['B.txt: b.txt', 'a1.txt: a1.txt', 'a2.txt: a2.txt'])
  // The conflicting rows stay listed, still marked.
  const stillMarked = await page.$$eval('.file-list-container td.conflict-name', (c) => c.length)
  assert.equal(stillMarked, 2)
})
