// Ten thousand renames and their undo through the real program, every file
// checked on disk: its name, and its own content under that name.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startApp, sleep } from './harness.mjs'
import { clickButton, clickText, visible, waitForToast } from './page-driver.mjs'

const COUNT = 10000
const STEMS = ['photo ', '文件 ', '😀 ', '.dot', 'plain']
// Wide margins: a loaded two-core machine may take many times the usual second.
const LONG_WAIT_MS = 180000

function makeFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'quorrel-large-'))
  const names = []
  for (let i = 0; i < COUNT; i++) {
    const name = `${STEMS[i % STEMS.length]}${i}${i % 7 === 0 ? '' : '.txt'}`
    names.push(name)
    writeFileSync(join(folder, name), name)
  }
  return { folder, names }
}

/** Every file of the folder with its content, in name order. */
const contents = (folder) =>
  readdirSync(folder)
    .sort()
    .map((name) => [name, readFileSync(join(folder, name), 'utf8')])

describe(`${COUNT} files renamed and renamed back`, () => {
  let app
  let folder
  let names

  before(async () => {
    ;({ folder, names } = makeFolder())
    app = await startApp({ dialogAnswers: [[folder]] })
    await clickText(app.page, '批量重命名')
    await app.page.waitForSelector('.batch-rename-card')
    await clickButton(app.page, '选择文件夹')
    await waitForToast(app.page, `成功导入 ${COUNT} 个文件`, LONG_WAIT_MS)
  })

  after(async () => {
    await app?.close()
    if (folder) rmSync(folder, { recursive: true, force: true })
  })

  test('executes every rename and undoes every one', async () => {
    const { page } = app
    await clickText(page, '新增/插入字符')
    await clickText(page, '启用规则')
    const input = await visible(page, './/input[@placeholder="请输入要插入的内容"]')
    await input.type('新-')
    await sleep(500)

    await clickButton(page, '执行')
    await waitForToast(page, '重命名完成', LONG_WAIT_MS)
    const expected = names.map((name) => [`新-${name}`, name]).sort(([a], [b]) => (a < b ? -1 : 1))
    assert.deepEqual(contents(folder), expected)

    await clickButton(page, '撤销')
    await waitForToast(page, '撤销成功', LONG_WAIT_MS)
    const original = names.map((name) => [name, name]).sort(([a], [b]) => (a < b ? -1 : 1))
    assert.deepEqual(contents(folder), original)
  })
})
