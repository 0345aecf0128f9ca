// Renames that would leave their folder or pick the wrong file, and undo on a
// disk that changed underneath: nothing outside the folder is touched, every
// file that stays is named, and the history follows the disk.
import { after, afterEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, renameSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { invokeOverOwnChannel, sleep, startApp, waitFor } from './harness.mjs'
import {
  byPlaceholder,
  clickButton,
  clickText,
  importFolder,
  openBatchPage,
  typeInto,
  waitForToast,
} from './page-driver.mjs'
import { folderWith as filledFolder } from './folders.mjs'

const scratch = mkdtempSync(join(tmpdir(), 'quorrel-safe-'))
after(() => rmSync(scratch, { recursive: true, force: true }))

const folderWith = (name, files) => filledFolder(scratch, name, files)

/** Every file below `folder`, as relative paths. */
const tree = (folder) =>
  readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name).slice(folder.length + 1))
    .sort()

let app
afterEach(async () => {
  await app?.close()
  app = undefined
})

async function startOnBatchPage(dialogAnswers) {
  app = await startApp({ dialogAnswers })
  await openBatchPage(app.page)
  return app.page
}

/** The text of every message on screen. */
const messages = (page) => page.$$eval('.el-message', (all) => all.map((m) => m.textContent))

describe('a new name that would leave its folder', () => {
  test('the insert text "../" renames nothing and names every file', async () => {
    const parent = join(scratch, 'climb')
    const folder = folderWith('climb/in', ['f1.txt', 'f2.txt', 'f3.txt'])
    const page = await startOnBatchPage([[folder]])
    await importFolder(page, 3)
    await clickText(page, '新增/插入字符')
    await clickText(page, '启用规则')
    await typeInto(page, byPlaceholder('请输入要插入的内容'), '../')
    await waitFor('the conflict count', async () =>
      (await page.$eval('.card-header', (h) => h.textContent)).includes('3 个冲突'),
    )
    await clickButton(page, '执行')
    await waitFor('the warning', async () =>
      (await messages(page)).some((text) => text.startsWith('以下文件的新名称存在冲突')),
    )
    const warning = (await messages(page)).find((text) =>
      text.startsWith('以下文件的新名称存在冲突'),
    )
    for (const name of ['f1.txt', 'f2.txt', 'f3.txt']) {
      assert.ok(warning.includes(`${folder}/${name}（新名称不能离开文件所在的文件夹）`), warning)
    }
    assert.deepEqual(tree(parent), ['in/f1.txt', 'in/f2.txt', 'in/f3.txt'])
  })

  test('a script returning an absolute path renames nothing', async () => {
    const folder = folderWith('absolute/in', ['a.txt', 'b.txt'])
    const elsewhere = folderWith('absolute/elsewhere', [])
    const page = await startOnBatchPage([[folder]])
    await importFolder(page, 2)
    await clickText(page, '自定义JS')
    await clickText(page, '启用规则')
    await typeInto(
      page,
      './/textarea',
      `function rename() { return ${JSON.stringify(elsewhere)} + '/' + nameWithoutExt }`,
    )
    await waitFor('the conflict count', async () =>
      (await page.$eval('.card-header', (h) => h.textContent)).includes('2 个冲突'),
    )
    await clickButton(page, '执行')
    await waitFor('the warning', async () =>
      (await messages(page)).some((text) => text.startsWith('以下文件的新名称存在冲突')),
    )
    assert.deepEqual(tree(join(scratch, 'absolute')), ['in/a.txt', 'in/b.txt'])
  })

  test('the host itself refuses such names and touches nothing', async () => {
    const folder = folderWith('host/in', ['a.txt', 'sub/keep.txt'])
    app = await startApp()
    const refused = []
    for (const newName of [
      '../x.txt',
      'sub/../../x.txt',
      join(scratch, 'host/x.txt'),
      'a\0/../x',
    ]) {
      const answer = await invokeOverOwnChannel(app.page, 'rename_file', {
        oldPath: join(folder, 'a.txt'),
        newName,
      })
      assert.equal(answer.ok, false, newName)
      refused.push(answer.value.replace(/^.* -> .*, 错误: /s, ''))
    }
    assert.deepEqual(refused, [
      '新名称不能离开文件所在的文件夹',
      '新名称不能离开文件所在的文件夹',
      '新名称不能离开文件所在的文件夹',
      '新名称不能包含空字符',
    ])
    assert.deepEqual(tree(join(scratch, 'host')), ['in/a.txt', 'in/sub/keep.txt'])
  })
})

test('a chosen file whose name holds a backslash is the one renamed', async () => {
  const folder = folderWith('backslash', ['back\\slash.txt', 'back/slash.txt'])
  const page = await startOnBatchPage([[join(folder, 'back\\slash.txt')]])
  await clickButton(page, '选择文件')
  await waitForToast(page, '成功导入 1 个文件')
  await clickText(page, '新增/插入字符')
  await clickText(page, '启用规则')
  await typeInto(page, byPlaceholder('请输入要插入的内容'), 'x_')
  await sleep(300)
  await clickButton(page, '执行')
  await waitForToast(page, '重命名完成')
  assert.deepEqual(tree(folder), ['back/slash.txt', 'x_back\\slash.txt'])
  assert.equal(readFileSync(join(folder, 'x_back\\slash.txt'), 'utf8'), 'back\\slash.txt')
})

test('an undo names the file that was moved away, and a second undo finishes the rest', async () => {
  const folder = folderWith('undo', ['a.txt', 'b.txt', 'c.txt'])
  const page = await startOnBatchPage([[folder]])
  await importFolder(page, 3)
  await clickText(page, '新增/插入字符')
  await clickText(page, '启用规则')
  await typeInto(page, byPlaceholder('请输入要插入的内容'), 'new_')
  await sleep(300)
  await clickButton(page, '执行')
  await waitForToast(page, '重命名完成')

  renameSync(join(folder, 'new_b.txt'), join(scratch, 'moved-away.txt'))
  await clickButton(page, '撤销')
  const expected = `撤销失败: Error: 部分文件撤销失败\n${folder}/new_b.txt（文件已不在原处）`
  await waitFor('the undo warning', async () =>
    (await page.$$eval('.el-message', (all) => all.map((m) => m.innerText))).some(
      (text) => text.trim() === expected,
    ),
  )
  assert.deepEqual(tree(folder), ['a.txt', 'c.txt'])

  renameSync(join(scratch, 'moved-away.txt'), join(folder, 'new_b.txt'))
  await sleep(1600) // the panel of the last run fades first
  await clickButton(page, '撤销')
  await waitForToast(page, '撤销成功')
  assert.deepEqual(tree(folder), ['a.txt', 'b.txt', 'c.txt'])
  for (const name of tree(folder)) assert.equal(readFileSync(join(folder, name), 'utf8'), name)
})
