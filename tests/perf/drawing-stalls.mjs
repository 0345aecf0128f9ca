// How long the window stops drawing on the heaviest inputs the batch page
// gets, in the real program. For each input, from the moment it is given
// until its result is shown (and one quiet second after, for work that
// follows the result), the page records:
//   - its long tasks (PerformanceObserver 'longtask': the page's main thread
//     busy for more than 50 ms at a stretch);
//   - the gaps between its frames (requestAnimationFrame), which also see a
//     frame held up outside the page's main thread, in the host's painting;
// and the longest of each and how many passed 50 ms are printed. The bound
// is 0.5 s: every input should stay below it on an idle machine.
//
// Inputs: 100,000 files in one folder imported; a naming template of fixed
// text that gives them all one name (every row a conflict), the marks, "执行"
// (refused, with its warning); the view of affected files; "全选"; the table
// scrolled to its end and back; a sort of the whole table; a filter and its
// removal. Then 1,000 files and a script that gives five of them a name of
// 10 MiB: the preview, the tooltip of a cut name, "执行" (the question and
// the report), and a sort by the new name.
//
// Usage: node tests/perf/drawing-stalls.mjs [count]   (needs DISPLAY and a build)
// `count` replaces the 100,000. QUORREL_FIGURES_BINARY=path measures another
// build of the test host; QUORREL_FIGURES_PROFILE=dir keeps a CPU profile of
// the page for each input (open it in Chromium's DevTools, Performance tab).
import { execSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startApp, sleep, testHost, waitFor } from '../e2e/harness.mjs'
import { clickButton, clickText, visible } from '../e2e/page-driver.mjs'
import { startProfile } from './figure-tools.mjs'

const BOUND_MS = 500
const LONG_WAIT_MS = 600000
const HUGE_NAME_LENGTH = 10 * 1024 * 1024
const binary = process.env.QUORREL_FIGURES_BINARY ?? testHost

function makeFolder(count, name = (i) => `file ${i}.txt`) {
  const folder = mkdtempSync(join(tmpdir(), `quorrel-stalls-${count}-`))
  const names = Array.from({ length: count }, (_, i) => name(i))
  writeFileSync(join(folder, '.list'), names.join('\n'))
  execSync(`cd "${folder}" && xargs -d '\\n' -a .list touch && rm .list`)
  return folder
}

/** Keeps, in the page, every long task and every gap between two frames of more than 50 ms. */
function installStallMonitor() {
  if (window.__stalls) return
  const longTasks = []
  const frameGaps = []
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longTasks.push([entry.startTime, entry.duration])
  }).observe({ entryTypes: ['longtask'] })
  let last = performance.now()
  const onFrame = (now) => {
    if (now - last > 50) frameGaps.push([last, now - last])
    last = now
    requestAnimationFrame(onFrame)
  }
  requestAnimationFrame(onFrame)
  const summary = (spans, since) => {
    const durations = spans.filter(([start]) => start >= since).map(([, duration]) => duration)
    return { longest: Math.max(0, ...durations), over50: durations.length }
  }
  window.__stalls = {
    since: (since) => ({
      longTask: summary(longTasks, since),
      frameGap: summary(frameGaps, since),
      ms: performance.now() - since,
    }),
  }
}

const results = []

/**
 * Gives the input (`act`), waits until `shown` answers true, lets a quiet
 * second pass and records the stalls of all that time under `label`.
 */
async function measure(page, label, act, shown) {
  // The frame before the input starts the count.
  const since = await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now()))),
  )
  const profiler = await startProfile(page, 500)
  await act()
  await waitFor(label, shown, LONG_WAIT_MS)
  await sleep(1000)
  await profiler?.stop(label)
  const stalls = await page.evaluate((since) => window.__stalls.since(since), since)
  results.push({ label, ...stalls })
  printResult(results.at(-1))
}

const ms = (n) => `${Math.round(n)} ms`.padStart(9)
/** Pads to a width in columns of the terminal, where a Chinese character takes two. */
const padColumns = (text, width) =>
  text + ' '.repeat(Math.max(0, width - [...text].reduce((w, c) => w + (c > '\u2fff' ? 2 : 1), 0)))
function printResult({ label, longTask, frameGap, ms: took }) {
  const worst = Math.max(longTask.longest, frameGap.longest)
  console.log(
    `  ${padColumns(label, 44)}${ms(longTask.longest)} ${String(longTask.over50).padStart(4)}` +
      `${ms(frameGap.longest)} ${String(frameGap.over50).padStart(4)}${ms(took)}` +
      `${worst > BOUND_MS ? '   over 0.5 s' : ''}`,
  )
}

function printHeading(title) {
  console.log(`\n${title}`)
  console.log(
    `  ${padColumns('input', 44)}${'long task'.padStart(9)} >50${'frame gap'.padStart(10)} >50` +
      `${'took'.padStart(9)}`,
  )
}

// Reading the page.
const toastSeen = (page, start) =>
  page.evaluate((start) => window.__toastLog.some((text) => text.startsWith(start)), start)
const headerText = (page) =>
  page.$eval('.batch-rename-card .card-header', (header) => header.textContent.trim())
const passDone = async (page) => !(await page.$('.pass-progress'))
const loadedRows = (page) =>
  page.$eval('.file-list-container .rows-extent', (extent) =>
    Math.round(extent.getBoundingClientRect().height / 40),
  )
const drawnCells = (page, column) =>
  page.$$eval(`.file-list-container .file-table-body tbody tr td:nth-child(${column})`, (cells) =>
    cells.map((cell) => cell.textContent.trim()),
  )
const tableBody = (page) => page.$('.file-list-container .file-table-body .el-scrollbar__wrap')

async function clickTab(page, tab) {
  await clickText(page, tab)
  await sleep(300)
}

async function clickRuleSwitch(page) {
  await page.evaluate(() => {
    const label = [...document.querySelectorAll('.el-checkbox')].find(
      (box) => box.offsetParent !== null && box.textContent.trim() === '启用规则',
    )
    label.click()
  })
}

/** Clicks the sort caret of a column of the table's header. */
async function clickSort(page, column, order) {
  await page.evaluate(
    (column, order) => {
      const cell = [...document.querySelectorAll('.file-table-header th')].find(
        (th) => th.textContent.trim() === column,
      )
      cell.querySelector(`.sort-caret.${order}`).click()
    },
    column,
    order,
  )
}

async function scrollTableTo(page, where) {
  const body = await tableBody(page)
  await body.evaluate((element, where) => {
    element.scrollTop = where === 'end' ? element.scrollHeight : 0
  }, where)
}

async function manyFiles(count) {
  const folder = makeFolder(count)
  const lastByCodeUnits = Array.from({ length: count }, (_, i) => `file ${i}.txt`)
    .sort()
    .at(-1)
  execSync('sync')
  const app = await startApp({ dialogAnswers: [[folder]], binary })
  const { page } = app
  try {
    await page.evaluate(installStallMonitor)
    await clickText(page, '批量重命名')
    await page.waitForSelector('.batch-rename-card')
    await sleep(1000)
    printHeading(`${count} files in one folder`)

    await measure(
      page,
      'import, click → toast and table',
      () => clickButton(page, '选择文件夹'),
      async () =>
        (await toastSeen(page, `成功导入 ${count} 个文件`)) &&
        (await passDone(page)) &&
        (await drawnCells(page, 3))[0] !== undefined,
    )

    await clickTab(page, '全新命名')
    await measure(
      page,
      'template rule on (empty template)',
      () => clickRuleSwitch(page),
      () => passDone(page),
    )
    const field = await visible(page, './/input[starts-with(@placeholder, "输入命名模板")]')
    await field.click()
    await measure(
      page,
      'template "same" typed → all conflicts',
      () => page.keyboard.type('same', { delay: 80 }),
      async () =>
        (await passDone(page)) &&
        (await headerText(page)).includes(`${count} 个冲突`) &&
        (await drawnCells(page, 4))[0] === 'same.txt',
    )
    await sleep(1000)

    await measure(
      page,
      '"执行" → conflict warning',
      () => clickButton(page, '执行'),
      () => toastSeen(page, '以下文件的新名称存在冲突'),
    )
    await sleep(3500)

    await measure(
      page,
      'view of affected files',
      () => clickText(page, '仅显示受影响文件'),
      async () => (await drawnCells(page, 2))[0] === '1',
    )
    await measure(
      page,
      'view of every file again',
      () => clickText(page, '仅显示预览'),
      async () => (await drawnCells(page, 2))[0] === '1',
    )

    await measure(
      page,
      'scroll to the loaded end (one batch more)',
      () => scrollTableTo(page, 'end'),
      async () => (await loadedRows(page)) >= Math.min(count, 400),
    )
    await measure(
      page,
      '"全选" → every row loaded and ticked',
      () =>
        page.evaluate(() =>
          [...document.querySelectorAll('.selection-buttons button')]
            .find((button) => button.textContent.trim() === '全选')
            .click(),
        ),
      async () => (await loadedRows(page)) === count,
    )
    await measure(
      page,
      'scroll to the end',
      () => scrollTableTo(page, 'end'),
      async () => (await drawnCells(page, 2)).includes(String(count)),
    )
    await measure(
      page,
      'scroll back to the top',
      () => scrollTableTo(page, 'top'),
      async () => (await drawnCells(page, 2))[0] === '1',
    )
    await measure(
      page,
      'sort by old name, descending',
      () => clickSort(page, '原文件名', 'descending'),
      async () => (await drawnCells(page, 3))[0] === lastByCodeUnits,
    )
    await measure(
      page,
      'sort by size (all equal)',
      () => clickSort(page, '大小', 'ascending'),
      async () => (await drawnCells(page, 2))[0] === '1',
    )
    await measure(
      page,
      'sort by old name, ascending',
      () => clickSort(page, '原文件名', 'ascending'),
      async () => (await drawnCells(page, 3))[0] === 'file 0.txt',
    )

    const filterField = await visible(page, './/input[@placeholder="请输入"]')
    await filterField.click()
    await page.keyboard.type('7')
    await measure(
      page,
      'filter "文件名 包含 7" submitted',
      () => clickButton(page, '提交'),
      async () => (await passDone(page)) && !(await headerText(page)).includes(`${count} 个冲突`),
    )
    await measure(
      page,
      'filter removed ("清除过滤")',
      () => clickButton(page, '清除过滤'),
      async () => (await passDone(page)) && (await headerText(page)).includes(`${count} 个冲突`),
    )
  } finally {
    await app.close()
    rmSync(folder, { recursive: true, force: true })
  }
}

// Five files among a thousand get a name of 10 MiB; the others get a prefix.
const HUGE_NAME_SCRIPT =
  'function rename(options) {\n' +
  `  return options.index % 200 === 7 ? 'x'.repeat(${HUGE_NAME_LENGTH}) : 'n-' + options.name\n` +
  '}'

async function hugeNames(count) {
  const folder = makeFolder(count, (i) => `f${String(i).padStart(4, '0')}.txt`)
  const app = await startApp({ dialogAnswers: [[folder]], binary })
  const { page } = app
  const huge = Math.ceil((count - 7) / 200)
  try {
    await page.evaluate(installStallMonitor)
    await clickText(page, '批量重命名')
    await page.waitForSelector('.batch-rename-card')
    await clickButton(page, '选择文件夹')
    await waitFor('the import', () => toastSeen(page, `成功导入 ${count} 个文件`), LONG_WAIT_MS)
    await sleep(1000)
    printHeading(`${count} files, a script giving ${huge} of them a name of 10 MiB`)

    await clickTab(page, '自定义JS')
    await clickRuleSwitch(page)
    await waitFor('the code field', () => visible(page, './/textarea'))
    await sleep(1000)
    await measure(
      page,
      'script pasted → preview with cut names',
      () =>
        page.evaluate((code) => {
          const area = document.querySelector('textarea')
          area.value = code
          area.dispatchEvent(new Event('input'))
        }, HUGE_NAME_SCRIPT),
      async () =>
        (await passDone(page)) &&
        (await headerText(page)).includes(`${huge} 个冲突`) &&
        (await drawnCells(page, 4))[7]?.endsWith('…'),
    )

    // The cut name's span is as wide as its text; the pointer rests on its start, in view.
    await page.evaluate(() =>
      document.querySelector('.file-list-container').scrollIntoView({ block: 'end' }),
    )
    await sleep(500)
    const cut = await (await page.$('.file-list-container .row-note')).boundingBox()
    await measure(
      page,
      'hover the cut name → tooltip',
      () => page.mouse.move(cut.x + 20, cut.y + cut.height / 2),
      () =>
        page.evaluate((length) => {
          const text = `名称共 ${length} 个字符`
          return [...document.querySelectorAll('.el-popper')].some(
            (popper) =>
              getComputedStyle(popper).display !== 'none' && popper.textContent.includes(text),
          )
        }, HUGE_NAME_LENGTH + '.txt'.length),
    )
    await page.mouse.move(5, 5)
    await sleep(1000)

    await measure(
      page,
      'sort by new name',
      () => clickSort(page, '新文件名', 'descending'),
      async () => (await drawnCells(page, 4))[0]?.endsWith('…'),
    )
    await measure(
      page,
      'sort by new name, ascending',
      () => clickSort(page, '新文件名', 'ascending'),
      async () => (await drawnCells(page, 4))[0]?.startsWith('n-'),
    )

    await measure(
      page,
      '"执行" → question about the conflicts',
      () => clickButton(page, '执行'),
      () =>
        visible(
          page,
          `.//*[contains(@class,"el-message-box")]//*[contains(normalize-space(), "${huge} 个文件的新名称存在冲突")]`,
        ),
    )
    await measure(
      page,
      '"确定" → renamed, report',
      () => clickButton(page, '确定'),
      () => toastSeen(page, '重命名完成'),
    )
    await sleep(2000)
    await measure(
      page,
      '"撤销" → undone',
      () => clickButton(page, '撤销'),
      () => toastSeen(page, '撤销成功'),
    )
  } finally {
    await app.close()
    rmSync(folder, { recursive: true, force: true })
  }
}

const uptime = () => execSync('uptime').toString().trim()
const count = Number(process.argv[2] ?? 100000)
console.log(`load before: ${uptime()}`)
await manyFiles(count)
await hugeNames(1000)
console.log(`\nload after: ${uptime()}`)
const over = results.filter((r) => Math.max(r.longTask.longest, r.frameGap.longest) > BOUND_MS)
console.log(`${over.length} of ${results.length} inputs stalled the window for more than 0.5 s`)
