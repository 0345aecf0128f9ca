// The batch-rename page end to end: real files in a temporary folder, the
// real program, the native dialogs answered by script, the page driven by its
// visible texts.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startApp, sleep, waitFor } from './harness.mjs'
import {
  clickButton,
  clickText,
  headerText,
  loadedRowCount,
  tableRows,
  visible,
  waitForToast,
  xpathText,
} from './page-driver.mjs'

const FILE_COUNT = 240
const NOTE_COUNT = 60
const pad = (n) => String(n).padStart(3, '0')

/** 240 file_NNN.txt at the top, 20 note_NNN.md beside them and 40 in a sub-folder. */
function makeFolder() {
  const root = mkdtempSync(join(tmpdir(), 'quorrel-batch-'))
  const folder = join(root, 'photos')
  mkdirSync(join(folder, 'sub'), { recursive: true })
  for (let i = 0; i < FILE_COUNT; i++) writeFileSync(join(folder, `file_${pad(i)}.txt`), `${i}`)
  for (let i = 0; i < NOTE_COUNT; i++) {
    writeFileSync(join(folder, i < 20 ? '' : 'sub', `note_${pad(i)}.md`), 'note')
  }
  return { root, folder }
}

const namesIn = (folder) =>
  readdirSync(folder)
    .filter((name) => name !== 'sub')
    .sort()

describe('renaming a folder of files on the batch-rename page', () => {
  let app
  let page
  let root
  let folder
  let originalNames

  before(async () => {
    ;({ root, folder } = makeFolder())
    originalNames = namesIn(folder)
    app = await startApp({ dialogAnswers: [[folder], [folder], null] })
    page = app.page
    await clickText(page, '批量重命名')
    await page.waitForSelector('.batch-rename-card')
  })

  after(async () => {
    await app?.close()
    if (root) rmSync(root, { recursive: true, force: true })
  })

  test('imports the folder through the folder dialog', async () => {
    assert.equal(await headerText(page), '共 0 个文件')
    await clickButton(page, '选择文件夹')
    await waitForToast(page, `成功导入 ${FILE_COUNT + NOTE_COUNT} 个文件`)
    assert.equal(await headerText(page), `共 ${FILE_COUNT + NOTE_COUNT} 个文件`)
    const [dialog] = app.dialogLog()
    assert.equal(dialog.kind, 'folder')
    assert.equal(dialog.multiple, false)
    assert.ok(dialog.defaultPath, 'the dialog opens in the home folder')
    // The table holds its first batch of 200 rows, and draws those in view.
    await waitFor('the first batch', async () => (await loadedRowCount(page)) === 200)
    const drawn = await tableRows(page)
    assert.ok(drawn.length > 5 && drawn.length < 40, `${drawn.length} rows drawn`)
  })

  test('narrows the list with a filter shown as a tag', async () => {
    const input = await visible(page, './/input[@placeholder="请输入"]')
    await input.type('file')
    await clickButton(page, '提交')
    await waitForToast(page, '添加过滤条件成功')
    const tags = await page.$$eval('.filter-tags .el-tag', (all) =>
      all.map((t) => t.textContent.trim()),
    )
    assert.deepEqual(tags, ['文件名 包含 file'])
    await waitFor('the filtered table', async () => {
      const rows = await tableRows(page)
      return (
        (await loadedRowCount(page)) === 200 && rows.every(([, name]) => name.startsWith('file_'))
      )
    })
    assert.equal(await headerText(page), `共 ${FILE_COUNT + NOTE_COUNT} 个文件`)
  })

  test('shows numbered new names, tinted, once the insert rule is on', async () => {
    await clickText(page, '新增/插入字符')
    await clickText(page, '启用规则')
    await clickText(page, '序号')
    await waitFor('the numbered names', async () => {
      const rows = await tableRows(page)
      return rows[0]?.[2] === `001${rows[0]?.[1]}`
    })
    const rows = await tableRows(page)
    rows.forEach(([position, name, newName, tinted], i) => {
      assert.equal(position, String(i + 1))
      assert.equal(newName, `${pad(i + 1)}${name}`)
      assert.equal(tinted, true)
    })
    const tints = await page.$$eval(
      '.file-list-container .file-table-body tbody tr.changed-row td',
      (cells) => [
        ...new Set(
          cells
            .slice(0, 14)
            .map((td) => td.ownerDocument.defaultView.getComputedStyle(td).backgroundColor),
        ),
      ],
    )
    assert.deepEqual(tints.sort(), ['rgb(236, 245, 255)', 'rgb(245, 249, 255)'])
  })

  test('renames the files on disk', async () => {
    const shown = await tableRows(page)
    await clickButton(page, '执行')
    await waitForToast(page, '重命名完成')
    const names = namesIn(folder)
    assert.equal(names.filter((name) => /^\d{3}file_\d{3}\.txt$/.test(name)).length, FILE_COUNT)
    assert.equal(names.filter((name) => /^file_/.test(name)).length, 0)
    assert.equal(names.filter((name) => name.startsWith('note_')).length, 20)
    for (const [, , newName] of shown.slice(0, 20)) assert.ok(names.includes(newName), newName)
    await waitFor('the progress panel to go', async () => !(await page.$('.progress-section')))
  })

  test('undoes the batch and finds the original names back', async () => {
    await clickButton(page, '撤销')
    await waitForToast(page, '撤销成功')
    assert.deepEqual(namesIn(folder), originalNames)
    const redo = await visible(page, `.//button[${xpathText('重做')}]`)
    assert.equal(await redo.evaluate((b) => b.disabled), false)
  })

  test('skips the files that are listed already when the folder comes again', async () => {
    await sleep(1500) // past the 1000 ms import lock, with room for a slow machine
    await clickButton(page, '选择文件夹')
    await waitForToast(page, `${FILE_COUNT + NOTE_COUNT} 个文件已存在,已自动跳过`)
    await waitForToast(page, '所选文件夹中的文件均已存在,未导入任何文件')
    assert.equal(await headerText(page), `共 ${FILE_COUNT + NOTE_COUNT} 个文件`)
  })

  test('says so when the folder dialog is cancelled', async () => {
    await sleep(1500) // past the 1000 ms import lock, with room for a slow machine
    await clickButton(page, '选择文件夹')
    await waitForToast(page, '未选择文件夹')
    assert.equal(app.dialogLog().length, 3)
    assert.equal(await headerText(page), `共 ${FILE_COUNT + NOTE_COUNT} 个文件`)
  })
})
