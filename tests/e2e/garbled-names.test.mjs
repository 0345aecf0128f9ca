// 修复乱码 on a real folder: names written in GB18030, Big5, Shift_JIS, EUC-KR and Windows-1252
// (made with glibc's iconv), and UTF-8 names garbled once through Windows-1252 and through GBK,
// repaired with 自动检测 into the names Debian's convmv gives a twin of each, told the right
// encoding; undo brings back the exact bytes.
import { after, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawnSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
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
const LOAD_WAIT_MS = 60_000

const missingTool = ['convmv', 'iconv'].find(
  (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0,
)

/**
 * Each group: how its names are made from the proper names (iconv's arguments), and the
 * convmv command that repairs a twin folder of them.
 */
const GROUPS = [
  {
    kind: 'GB18030',
    names: ['年终总结报告.docx', '旅行照片_001.jpg'],
    iconv: ['-f', 'UTF-8', '-t', 'GB18030'],
    // Perl's Encode knows GB18030 only with an extra module; these names are in its GBK part.
    convmv: ['-f', 'cp936', '-t', 'utf8'],
  },
  {
    kind: 'Big5',
    names: ['繁體中文測試.txt', '電影.mkv'],
    iconv: ['-f', 'UTF-8', '-t', 'BIG5'],
    convmv: ['-f', 'big5', '-t', 'utf8'],
  },
  {
    kind: 'Shift_JIS',
    names: ['日本語のファイル.txt'],
    iconv: ['-f', 'UTF-8', '-t', 'SHIFT_JIS'],
    convmv: ['-f', 'shiftjis', '-t', 'utf8'],
  },
  {
    kind: 'EUC-KR',
    names: ['한국어 문서.hwp'],
    iconv: ['-f', 'UTF-8', '-t', 'EUC-KR'],
    convmv: ['-f', 'euc-kr', '-t', 'utf8'],
  },
  {
    kind: 'Windows-1252',
    names: ['Ångström naïve résumé.txt'],
    iconv: ['-f', 'UTF-8', '-t', 'WINDOWS-1252'],
    convmv: ['-f', 'cp1252', '-t', 'utf8'],
  },
  {
    kind: 'UTF-8 read as Windows-1252',
    names: ['测试报告.txt'],
    iconv: ['-f', 'WINDOWS-1252', '-t', 'UTF-8'],
    convmv: ['--fixdouble', '-f', 'utf8', '-t', 'cp1252'],
  },
  {
    kind: 'UTF-8 read as GBK',
    names: ['测试文档.txt'],
    iconv: ['-f', 'GBK', '-t', 'UTF-8'],
    convmv: ['--fixdouble', '-f', 'utf8', '-t', 'gbk'],
  },
]
// Names the repair must leave as they are.
const KEPT = ['café.txt', 'plain.txt', '测试.txt']

const apps = []
const root = mkdtempSync(join(tmpdir(), 'quorrel-garbled-'))
after(async () => {
  for (const app of apps) await app.close()
  rmSync(root, { recursive: true, force: true })
})

const garbled = (name, args) => execFileSync('iconv', args, { input: name })
const inFolder = (folder, name) => Buffer.concat([Buffer.from(`${folder}/`), name])
const hex = (bytes) => Buffer.from(bytes).toString('hex')

/** Each file's name's bytes in hex, with its content (the hex of the name it was made with). */
function contents(folder) {
  const found = {}
  for (const name of readdirSync(folder, { encoding: 'buffer' })) {
    found[hex(name)] = readFileSync(inFolder(folder, name), 'utf8')
  }
  return found
}

/** The names convmv gives twins of the garbled files, each group told its own encoding. */
function convmvNames() {
  const names = [...KEPT]
  for (const [i, group] of GROUPS.entries()) {
    const twin = join(root, `twin-${i}`)
    mkdirSync(twin)
    for (const name of group.names) writeFileSync(inFolder(twin, garbled(name, group.iconv)), '')
    execFileSync('convmv', ['--notest', ...group.convmv, '-r', twin], { stdio: 'ignore' })
    names.push(...readdirSync(twin))
  }
  return names.sort()
}

test(
  '修复乱码 with 自动检测 gives the names convmv gives, and undo brings the bytes back',
  { skip: missingTool && `needs ${missingTool}` },
  async () => {
    const folder = join(root, 'garbled')
    mkdirSync(folder)
    const made = [
      ...GROUPS.flatMap((group) => group.names.map((name) => garbled(name, group.iconv))),
      ...KEPT.map((name) => Buffer.from(name)),
    ]
    for (const name of made) writeFileSync(inFolder(folder, name), hex(name))
    const before = contents(folder)
    const expected = convmvNames()
    // The oracle agrees with the names the files were made from.
    assert.deepEqual(expected, [...KEPT, ...GROUPS.flatMap((group) => group.names)].sort())

    const app = await startWithFolder(folder, made.length)
    apps.push(app)
    const { page } = app
    await clickText(page, '字符转换')
    await clickText(page, '启用规则')
    const repair = await waitFor('the switch of 修复乱码', () =>
      visible(
        page,
        `.//div[contains(@class,"el-form-item")][./*[contains(@class,"el-form-item__label") and ${xpathText('修复乱码')}]]` +
          '//label[contains(@class,"el-checkbox")]',
      ),
    )
    await repair.click()
    let shown = []
    await waitFor(
      'the repaired names',
      async () => {
        shown = (await tableRows(page)).map(([, , newName]) => newName).sort()
        return JSON.stringify(shown) === JSON.stringify(expected)
      },
      LOAD_WAIT_MS,
    ).catch(() => assert.deepEqual(shown, expected))
    // The old names that are not UTF-8 are marked, each raw byte drawn as "�".
    const marked = await page.$$eval('.file-table-body .raw-bytes-tag', (notes) => notes.length)
    assert.equal(
      marked,
      GROUPS.slice(0, 5).reduce((count, group) => count + group.names.length, 0),
    )
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'garbled-names.png') })

    await clickButton(page, '执行')
    await waitForToast(page, '重命名完成')
    assert.deepEqual(readdirSync(folder).sort(), expected)
    await sleep(1600) // the panel of the run fades first
    await clickButton(page, '撤销')
    await waitForToast(page, '撤销成功')
    assert.deepEqual(contents(folder), before)
  },
)
