// Rule sets saved to a file and loaded back on the real window.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startApp, waitFor } from './harness.mjs'
import {
  byPlaceholder,
  clickButton,
  clickText,
  importFolder,
  openBatchPage,
  tableRows,
  typeInto,
  visible,
  waitForToast,
} from './page-driver.mjs'

/** The switch "按表格顺序编号" of the tab shown. */
const tableOrderSwitch = (page) =>
  waitFor('the switch "按表格顺序编号"', () =>
    visible(page, './/*[contains(@class, "table-order-switch")]'),
  )

async function clickTableOrderSwitch(page) {
  await (await tableOrderSwitch(page)).click()
}

const tableOrderSwitchOn = async (page) =>
  (await tableOrderSwitch(page)).evaluate((element) => element.classList.contains('is-checked'))

const TABS = ['删除/替换字符', '新增/插入字符', '序号补齐', '全新命名', '正则替换', '自定义JS']

describe('rule files', () => {
  let app
  let page
  let folder
  const saved = () => join(folder, 'rules', 'mine.quorrel-rules.json')
  const bad = () => join(folder, 'rules', 'bad.quorrel-rules.json')

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'quorrel-rule-files-'))
    const files = join(folder, 'files')
    mkdirSync(files)
    mkdirSync(join(folder, 'rules'))
    for (const name of ['IMG_1.jpg', 'IMG_22.jpg', 'note.txt']) writeFileSync(join(files, name), '')
  })

  after(async () => {
    await app?.close()
    rmSync(folder, { recursive: true, force: true })
  })

  test('a saved set, loaded after every rule changed, gives the first preview again', async () => {
    app = await startApp({
      dialogAnswers: [[join(folder, 'files')], [saved()], [saved()], [bad()], [bad()], [bad()]],
    })
    page = app.page
    await openBatchPage(page)
    await importFolder(page, 3)

    await clickText(page, '启用规则')
    await typeInto(page, byPlaceholder('请输入字符串的取值'), 'IMG')
    await typeInto(page, byPlaceholder('请输入新字符串（如果是删除，则无需输入）'), 'P')
    await clickText(page, '新增/插入字符')
    await clickText(page, '启用规则')
    await typeInto(page, byPlaceholder('请输入要插入的内容'), 'x_')
    await typeInto(page, byPlaceholder('请输入'), 'IMG')
    await clickButton(page, '提交')
    const first = await waitFor('the preview of the set', async () => {
      const rows = await tableRows(page)
      return rows.length === 2 && rows.some((row) => row[2] === 'x_P_1.jpg') ? rows : null
    })

    await clickText(page, '全新命名')
    await clickTableOrderSwitch(page)
    await clickButton(page, '保存规则…')
    await waitForToast(page, '已保存规则：mine.quorrel-rules.json')
    const file = JSON.parse(readFileSync(saved(), 'utf8'))
    assert.equal(file.format, 'quorrel-rules')
    assert.equal(file.rules.insert.text, 'x_')
    assert.equal(file.rules.numberByTableOrder, true)
    assert.equal(file.filters.length, 1)

    for (const tab of TABS) {
      await clickText(page, tab)
      await clickText(page, '启用规则')
    }
    await clickText(page, '全新命名')
    await clickTableOrderSwitch(page)
    assert.equal(await tableOrderSwitchOn(page), false)
    await clickButton(page, '清除过滤')
    await waitFor('a changed preview', async () => (await tableRows(page)).length === 3)

    await clickButton(page, '载入规则…')
    await waitForToast(page, '已载入规则：mine.quorrel-rules.json')
    await waitFor('the first preview again', async () => {
      const rows = await tableRows(page)
      return JSON.stringify(rows) === JSON.stringify(first)
    })
    const tags = await page.$$eval('.filter-tags .el-tag', (all) =>
      all.map((t) => t.textContent.trim()),
    )
    assert.deepEqual(tags, ['文件名 包含 IMG'])
    await clickText(page, '全新命名')
    assert.equal(await tableOrderSwitchOn(page), true)

    // A bad file is refused by name and changes nothing.
    const refusals = [
      ['{"format": "quorrel-rules", "version": 1, "rules": ', '文件不完整或已损坏'],
      [
        '{"format":"quorrel-rules","version":1,"rules":{"__proto__":{"__proto__":{}}},"filters":[]}',
        '未知的规则：__proto__',
      ],
      [
        '{"format":"quorrel-rules","version":1,"rules":{"insert":{"__proto__":{"x":1},"x":2}}}',
        '规则 insert 没有字段 __proto__',
      ],
    ]
    for (const [text, reason] of refusals) {
      writeFileSync(bad(), text)
      await clickButton(page, '载入规则…')
      await waitForToast(page, `无法载入规则：bad.quorrel-rules.json：${reason}`)
      assert.deepEqual(await tableRows(page), first)
    }
    const dialogs = app.dialogLog().map((entry) => entry.kind)
    assert.deepEqual(dialogs, ['folder', 'save', 'files', 'files', 'files', 'files'])
  })
})
