// Renaming files whose names are hard to get right: spaces, Chinese, emoji,
// leading dots, no extension.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep } from './harness.mjs'
import {
  byPlaceholder,
  clickButton,
  clickText,
  startWithFolder,
  typeInto,
  waitForToast,
} from './page-driver.mjs'

const STEMS = ['photo 2024', '中文 文件', '😀 emoji 🎉', '.hidden', 'README', 'a.b.c', 'trailing.']

function makeFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'quorrel-names-'))
  const names = []
  for (let i = 0; i < 300; i++) {
    const stem = STEMS[i % STEMS.length]
    const name = stem.startsWith('.') || !stem.includes('.') ? `${stem}${i}` : `${i}${stem}`
    names.push(name)
    writeFileSync(join(folder, name), name)
  }
  return { folder, names: names.sort() }
}

const listed = (folder) => readdirSync(folder).sort()

describe('names with spaces, Chinese, emoji, leading dots and no extension', () => {
  let app
  let folder
  let names

  before(async () => {
    ;({ folder, names } = makeFolder())
    app = await startWithFolder(folder, names.length)
  })

  after(async () => {
    await app?.close()
    if (folder) rmSync(folder, { recursive: true, force: true })
  })

  test('are renamed on disk with their content and come back on undo', async () => {
    const { page } = app
    await clickText(page, '新增/插入字符')
    await clickText(page, '启用规则')
    await typeInto(page, byPlaceholder('请输入要插入的内容'), '新 ✓ ')
    await sleep(300)
    await clickButton(page, '执行')
    await waitForToast(page, '重命名完成')

    const renamed = listed(folder)
    assert.equal(renamed.length, names.length)
    for (const name of renamed) {
      assert.ok(name.startsWith('新 ✓ '), name)
      // Each file kept its own content under its new name.
      assert.equal(readFileSync(join(folder, name), 'utf8'), name.slice('新 ✓ '.length))
    }

    await clickButton(page, '撤销')
    await waitForToast(page, '撤销成功')
    assert.deepEqual(listed(folder), names)
  })
})
