// Chinese names: each character conversion renames a real folder and is undone, and episode
// names sorted in natural order are numbered in that order.
import { after, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, waitFor } from './harness.mjs'
import {
  clickButton,
  clickText,
  startWithFolder,
  tableRows,
  visible,
  waitForToast,
  xpathText,
} from './page-driver.mjs'

const SHOTS = process.env.QUORREL_E2E_SHOTS
// The first conversion between the scripts builds its dictionary in the web view.
const LOAD_WAIT_MS = 60_000

const apps = []
const root = mkdtempSync(join(tmpdir(), 'quorrel-chinese-'))
after(async () => {
  for (const app of apps) await app.close()
  rmSync(root, { recursive: true, force: true })
})

const namesIn = (folder) => readdirSync(folder).sort()

/** A folder below the test's root holding `names`, each file holding its own name. */
function folderWith(name, names) {
  const folder = join(root, name)
  mkdirSync(folder)
  for (const file of names) writeFileSync(join(folder, file), file)
  return folder
}

async function open(folder, count) {
  const app = await startWithFolder(folder, count)
  apps.push(app)
  return app.page
}

/** The switch of one conversion in the "字符转换" tab, found by its row's label. */
const operationSwitch = (page, label) =>
  waitFor(`the switch of ${label}`, () =>
    visible(
      page,
      `.//div[contains(@class,"el-form-item")][./*[contains(@class,"el-form-item__label") and ${xpathText(label)}]]` +
        '//label[contains(@class,"el-checkbox")]',
    ),
  )

/**
 * Waits until the batch that showed its toast has ended and its progress panel has gone: a click
 * on "撤销" while the batch still runs is dropped, and one while the panel goes lands where the
 * button no longer is.
 */
const batchEnded = (page) =>
  waitFor('the end of the batch', () =>
    page.evaluate(
      () =>
        document.querySelector('.progress-section') === null &&
        [...document.querySelectorAll('button')].some(
          (button) => button.textContent.trim() === '执行' && !button.disabled,
        ),
    ),
  )

async function waitForRows(page, expected, { ordered = false } = {}) {
  let rows = []
  await waitFor(
    'the new names',
    async () => {
      rows = (await tableRows(page)).map(([, name, newName]) => `${name} → ${newName}`)
      if (!ordered) rows.sort()
      return JSON.stringify(rows) === JSON.stringify(expected)
    },
    LOAD_WAIT_MS,
  ).catch(() => assert.deepEqual(rows, expected))
}

const NAMES = [
  '头发护理.txt',
  '重庆银行 对账单.pdf',
  'ＤＳＣ０１（１）.jpg',
  '第十二集.mp4',
  'Hello World.TXT',
  '😀 .hidden',
  '说明',
  // All extension: the conversions work on the base name, which is empty.
  '.配置',
]

test('each conversion renames the folder on disk and is undone', async () => {
  const folder = folderWith('conversions', NAMES)
  const before = namesIn(folder)
  const page = await open(folder, NAMES.length)
  await clickText(page, '字符转换')
  await clickText(page, '启用规则')

  const cases = [
    [
      '简繁转换',
      {
        '头发护理.txt': '頭髮護理.txt',
        '重庆银行 对账单.pdf': '重慶銀行 對賬單.pdf',
        说明: '說明',
      },
    ],
    [
      '汉字转拼音',
      {
        '头发护理.txt': 'toufahuli.txt',
        '重庆银行 对账单.pdf': 'chongqingyinhang duizhangdan.pdf',
        '第十二集.mp4': 'dishierji.mp4',
        说明: 'shuoming',
      },
    ],
    ['全角/半角', { 'ＤＳＣ０１（１）.jpg': 'DSC01(1).jpg' }],
    ['中文数字', { '第十二集.mp4': '第12集.mp4' }],
    [
      '大小写',
      // Full-width letters have case too.
      { 'Hello World.TXT': 'hello world.TXT', 'ＤＳＣ０１（１）.jpg': 'ｄｓｃ０１（１）.jpg' },
    ],
  ]
  for (const [step, [operation, renamed]] of cases.entries()) {
    const toggle = await operationSwitch(page, operation)
    await toggle.click()
    const expected = NAMES.map((name) => `${name} → ${renamed[name] ?? name}`).sort()
    await waitForRows(page, expected)
    if (SHOTS) await page.screenshot({ path: join(SHOTS, `convert-${step + 1}.png`) })
    await clickButton(page, '执行')
    await waitForToast(page, '重命名完成')
    assert.deepEqual(namesIn(folder), NAMES.map((name) => renamed[name] ?? name).sort(), operation)
    await batchEnded(page)
    await clickButton(page, '撤销')
    await waitForToast(page, '撤销成功')
    assert.deepEqual(namesIn(folder), before, operation)
    await batchEnded(page)
    await toggle.click()
    await sleep(300)
  }
})

test('"第1集"…"第12集" sort in natural order and are numbered in that order', async () => {
  const episodes = Array.from({ length: 12 }, (_, i) => `第${i + 1}集.mp4`)
  // Listed out of order, so that neither the list nor code-unit order gives the right numbers.
  const folder = folderWith('episodes', [...episodes].reverse())
  const page = await open(folder, episodes.length)
  await clickText(page, '新增/插入字符')
  await clickText(page, '启用规则')
  await clickText(page, '序号')
  await clickText(page, '按表格顺序编号')
  const nameHeader = await waitFor('the name column', () =>
    visible(page, `.//th[.//*[${xpathText('原文件名')}]]//i[contains(@class,"ascending")]`),
  )
  await nameHeader.click()
  const numbered = episodes.map((name, i) => `${String(i + 1).padStart(3, '0')}${name}`)
  await waitForRows(
    page,
    episodes.map((name, i) => `${name} → ${numbered[i]}`),
    { ordered: true },
  )
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'natural-order.png') })
  await clickButton(page, '执行')
  await waitForToast(page, '重命名完成')
  assert.deepEqual(namesIn(folder), [...numbered].sort())
})
