// Names from what photos and songs say about themselves, on the real window: the
// host reads the files' EXIF and tags, the page marks the files that lack a value
// and leaves them alone. And numbers that follow the table once it is sorted.
import { afterEach, test } from 'node:test'
import { execFileSync } from 'node:child_process'
import assert from 'node:assert/strict'
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { repositoryRoot, sleep, waitFor } from './harness.mjs'
import {
  byPlaceholder,
  clickButton,
  clickText,
  startWithFolder,
  tableRows,
  typeInto,
  visible,
  waitForToast,
} from './page-driver.mjs'

const FIXTURES = join(repositoryRoot, 'host/tests/metadata_fixtures')
const TEMPLATE_FIELD = byPlaceholder(
  '输入命名模板，例如：<name>_<date.now:YYYY-MM-DD>_<###>；元数据：<model>_<artist>',
)
const SHOTS = process.env.QUORREL_E2E_SHOTS

let app
let root
afterEach(async () => {
  await app?.close()
  app = undefined
  if (root) rmSync(root, { recursive: true, force: true })
  root = undefined
})

/** A folder holding copies of the fixtures under the given names. */
function folderOf(copies) {
  root = mkdtempSync(join(tmpdir(), 'quorrel-metadata-'))
  const folder = join(root, 'media')
  mkdirSync(folder)
  for (const [fixture, name] of Object.entries(copies)) {
    copyFileSync(join(FIXTURES, fixture), join(folder, name))
  }
  return folder
}

const namesIn = (folder) => readdirSync(folder).sort()

async function openWithFolder(folder, count) {
  app = await startWithFolder(folder, count)
  return app.page
}

async function useTemplate(page, template) {
  await clickText(page, '全新命名')
  await clickText(page, '启用规则')
  await typeInto(page, TEMPLATE_FIELD, template)
}

/**
 * The rows as "old → new", once the table shows `expected` of them so; in the
 * listing's order (which is the folder's) sorted unless `ordered`.
 */
async function waitForRows(page, expected, { ordered = false } = {}) {
  let rows = []
  await waitFor('the new names', async () => {
    rows = (await tableRows(page)).map(([, name, newName]) => `${name} → ${newName}`)
    if (!ordered) rows.sort()
    return JSON.stringify(rows) === JSON.stringify(expected)
  }).catch(() => assert.deepEqual(rows, expected))
}

const missingMetadataCells = (page) =>
  page.$$eval('.file-list-container td.missing-name', (cells) =>
    cells.map((cell) => cell.textContent.trim()),
  )

test('photos are named by their taken time and camera, and undone; photos without EXIF are left alone', async () => {
  const folder = folderOf({
    'photo.jpg': 'a.jpg',
    'photo.tif': 'b.tif',
    'plain.jpg': 'c.jpg',
    'rotated.jpg': 'd.jpg',
  })
  const before = namesIn(folder)
  const page = await openWithFolder(folder, 4)
  await useTemplate(page, '<date.taken:YYYYMMDD_HHmmss>_<model>')
  await waitForRows(page, [
    'a.jpg → 20240120_153022_EOS 5D.jpg',
    'b.tif → 20220601_080910_D90.tif',
    'c.jpg → c.jpg',
    'd.jpg → d.jpg',
  ])
  // Counted apart from conflicts, of which there are none.
  await waitFor('the count of files lacking metadata', async () =>
    (await page.$eval('.card-header', (h) => h.textContent)).includes('2 个文件缺少元数据'),
  )
  assert.ok(!(await page.$eval('.card-header', (h) => h.textContent)).includes('冲突'))
  assert.deepEqual((await missingMetadataCells(page)).sort(), ['c.jpg', 'd.jpg'])
  await page.hover('.file-list-container td.missing-name .row-note')
  await waitFor('the tooltip naming the fields', () =>
    visible(page, './/*[contains(text(), "缺少元数据：拍摄时间")]'),
  )
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'marked-row.png') })

  await clickButton(page, '执行')
  await waitFor('the question', () =>
    visible(
      page,
      './/*[contains(text(), "2 个文件缺少元数据，将保持原名。是否重命名其余 2 个文件？")]',
    ),
  )
  await clickButton(page, '确定')
  await waitForToast(page, '重命名完成\n2 个文件缺少元数据，保持原名。')
  assert.deepEqual(namesIn(folder), [
    '20220601_080910_D90.tif',
    '20240120_153022_EOS 5D.jpg',
    'c.jpg',
    'd.jpg',
  ])
  await sleep(1600) // the panel of the run fades first
  await clickButton(page, '撤销')
  await waitForToast(page, '撤销成功')
  assert.deepEqual(namesIn(folder), before)
})

test('songs are named by artist and title, a slash in a title dropped', async () => {
  const folder = folderOf({ 'v1.mp3': 'one.mp3', 'v2.mp3': 'two.mp3', 'song.flac': 'three.flac' })
  const page = await openWithFolder(folder, 3)
  await useTemplate(page, '<artist> - <title>')
  await waitForRows(page, [
    'one.mp3 → Old Artist - Old Title.mp3',
    'three.flac → Flac Artist - Flac Title.flac',
    'two.mp3 → 歌手 - SongTitle.mp3',
  ])
  await page.hover('.file-list-container td .row-note-cleaned')
  await waitFor('the tooltip of the cleaned title', () =>
    visible(page, './/*[contains(text(), "已去除标题“Song/Title”中文件名不允许的字符")]'),
  )
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'template-tab.png') })
  await clickButton(page, '执行')
  await waitForToast(page, '重命名完成')
  assert.deepEqual(namesIn(folder), [
    'Flac Artist - Flac Title.flac',
    'Old Artist - Old Title.mp3',
    '歌手 - SongTitle.mp3',
  ])
})

test('a camera model holding a line break, an escape and a right-to-left override names no file with them', async (t) => {
  try {
    execFileSync('exiftool', ['-ver'], { stdio: 'ignore' })
  } catch {
    t.skip('exiftool is not installed (libimage-exiftool-perl)')
    return
  }
  const folder = folderOf({ 'photo.jpg': 'evil.jpg' })
  const model = 'Evil\nName\u001b[31m\u202egpj.exe'
  execFileSync('exiftool', [
    '-q',
    '-overwrite_original',
    `-Model=${model}`,
    join(folder, 'evil.jpg'),
  ])
  const page = await openWithFolder(folder, 1)
  await useTemplate(page, '<model>')
  await waitForRows(page, ['evil.jpg → EvilName[31mgpj.exe.jpg'])
  await page.hover('.file-list-container td .row-note-cleaned')
  const said =
    '已去除相机型号“Evil[U+000A]Name[U+001B][31m[U+202E]gpj.exe”中控制字符、文字方向控制字符'
  await waitFor('the tooltip of the cleaned model', () =>
    visible(page, `.//*[contains(text(), ${JSON.stringify(said)})]`),
  )
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'cleaned-model.png') })
  await clickButton(page, '执行')
  await waitForToast(page, '重命名完成')
  assert.deepEqual(namesIn(folder), ['EvilName[31mgpj.exe.jpg'])
})

test('numbers follow the table once it is sorted by size', async () => {
  root = mkdtempSync(join(tmpdir(), 'quorrel-numbers-'))
  const folder = join(root, 'files')
  mkdirSync(folder)
  const sizes = { 'a.txt': 300, 'b.txt': 100, 'c.txt': 200 }
  for (const [name, size] of Object.entries(sizes))
    writeFileSync(join(folder, name), 'x'.repeat(size))
  const page = await openWithFolder(folder, 3)
  await clickText(page, '新增/插入字符')
  await clickText(page, '启用规则')
  await clickText(page, '序号')
  await clickText(page, '按表格顺序编号')
  await page.click('.file-table-header th:nth-child(5) .caret-wrapper .sort-caret.ascending')
  await waitForRows(page, ['b.txt → 001b.txt', 'c.txt → 002c.txt', 'a.txt → 003a.txt'], {
    ordered: true,
  })
  const positions = (await tableRows(page)).map(([position]) => position)
  assert.deepEqual(positions, ['1', '2', '3'])
  await clickButton(page, '执行')
  await waitForToast(page, '重命名完成')
  assert.deepEqual(namesIn(folder), ['001b.txt', '002c.txt', '003a.txt'])
})

test('FIFOs named like photos are marked and left, and cost the run and the session nothing', async () => {
  const folder = folderOf({ 'photo.jpg': 'a.jpg' })
  copyFileSync(join(folder, 'a.jpg'), join(folder, 'b.jpg'))
  copyFileSync(join(folder, 'a.jpg'), join(folder, 'c.jpg'))
  const fifos = Array.from({ length: 12 }, (_, i) => `stuck-${String(i + 1).padStart(2, '0')}.jpg`)
  execFileSync(
    'mkfifo',
    fifos.map((name) => join(folder, name)),
  )
  const page = await openWithFolder(folder, 15)
  await useTemplate(page, '<date.taken:YYYYMMDD_HHmmss>_<model>_<#>')
  // Nothing can be read from a FIFO: it lacks its metadata, like a photo without EXIF.
  await waitFor('the count of files lacking metadata', async () =>
    (await page.$eval('.card-header', (h) => h.textContent)).includes('12 个文件缺少元数据'),
  )
  assert.deepEqual((await missingMetadataCells(page)).sort(), fifos)
  if (SHOTS) {
    await page.hover('.file-list-container td.missing-name .row-note')
    await sleep(800)
    await page.screenshot({ path: join(SHOTS, 'fifo-row.png') })
  }

  await clickButton(page, '执行')
  await waitFor('the question', () =>
    visible(page, './/*[contains(text(), "是否重命名其余 3 个文件")]'),
  )
  await clickButton(page, '确定')
  await waitForToast(page, '重命名完成\n12 个文件缺少元数据，保持原名。')
  const renamed = namesIn(folder).filter((name) => !fifos.includes(name))
  assert.equal(renamed.length, 3)
  for (const name of renamed) assert.match(name, /^20240120_153022_EOS 5D_\d+\.jpg$/)
  assert.deepEqual(
    namesIn(folder).filter((name) => fifos.includes(name)),
    fifos,
  )

  // The photos under their new names are read again for another template.
  await typeInto(page, TEMPLATE_FIELD, '<model>-<date.taken:HHmmss>')
  await waitFor('names from the photos read again', async () => {
    const newNames = (await tableRows(page)).map(([, , newName]) => newName)
    return newNames.filter((name) => name.startsWith('EOS 5D-153022')).length === 3
  })
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'fifos-marked.png') })
})
