// Figures of the real program on the batch page, each beside the same work
// done by Debian's `rename` in the same run:
//   - keystroke in a rule field -> updated table, with 10,000 and 100,000 files
//     listed (beside `rename -n`, which computes the same new names);
//   - executing 10,000 renames from the click to "重命名完成" (beside `rename`);
//   - memory of the program's processes, idle and with 100,000 files listed.
// Usage: node tests/perf/batch-page-figures.mjs   (needs DISPLAY and a build)
import { execSync } from 'node:child_process'
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startApp, sleep, waitFor } from '../e2e/harness.mjs'

function makeFolder(count) {
  const folder = mkdtempSync(join(tmpdir(), `quorrel-figures-${count}-`))
  const names = Array.from({ length: count }, (_, i) => `file ${i}.txt`)
  writeFileSync(join(folder, '.list'), names.join('\n'))
  execSync(`cd "${folder}" && xargs -d '\\n' -a .list touch && rm .list`)
  return folder
}

function processTree(rootPid) {
  const children = new Map()
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (!children.has(ppid)) children.set(ppid, [])
      children.get(ppid).push(Number(entry))
    } catch {
      // gone meanwhile
    }
  }
  const all = []
  const visit = (pid) => {
    all.push(pid)
    for (const child of children.get(pid) ?? []) visit(child)
  }
  visit(rootPid)
  return all
}

function memoryMiB(rootPid) {
  let rss = 0
  let pss = 0
  for (const pid of processTree(rootPid)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
      rss += Number(rollup.match(/^Rss:\s+(\d+)/m)[1])
      pss += Number(rollup.match(/^Pss:\s+(\d+)/m)[1])
    } catch {
      // gone meanwhile
    }
  }
  return { rss: rss / 1024, pss: pss / 1024 }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

async function clickByText(page, selector, text) {
  const handle = await waitFor(`"${text}"`, async () => {
    const found = await page.$$(`xpath/.//${selector}[normalize-space()="${text}"]`)
    for (const candidate of found) if (await candidate.isVisible()) return candidate
    return null
  })
  await handle.click()
}

async function waitForToast(page, text, timeout = 600000) {
  await page.waitForFunction(
    (text) =>
      [...document.querySelectorAll('.el-message')].some((m) => m.textContent.includes(text)),
    { timeout, polling: 50 },
    text,
  )
}

async function importFolder(app, folder, count) {
  await clickByText(app.page, 'button', '选择文件夹')
  await waitForToast(app.page, `成功导入 ${count} 个文件`)
}

async function enableInsertRule(page) {
  await clickByText(page, '*[contains(@class,"el-tabs__item")]', '新增/插入字符')
  await sleep(300)
  await page.evaluate(() => {
    const label = [...document.querySelectorAll('.el-checkbox')].find(
      (box) => box.offsetParent !== null && box.textContent.trim() === '启用规则',
    )
    label.click()
  })
  await sleep(500)
}

// Types characters one by one into the insert text and measures, in the
// page's own clock, the time from each key to the first row showing it.
async function keystrokeTimes(page, keys) {
  const input = await page.$('input[placeholder="请输入要插入的内容"]')
  await input.click()
  const times = []
  let typed = ''
  for (const key of keys) {
    typed += key
    const measured = page.evaluate(
      (expectedPrefix) =>
        new Promise((resolve) => {
          let keyAt = 0
          document.addEventListener('keydown', () => (keyAt = performance.now()), {
            once: true,
            capture: true,
          })
          const firstNewName = () =>
            document.querySelector('.file-list-container .el-table__body tr td:nth-child(4)')
              ?.textContent ?? ''
          const observer = new MutationObserver(() => {
            if (!firstNewName().startsWith(expectedPrefix)) return
            observer.disconnect()
            requestAnimationFrame(() => resolve(performance.now() - keyAt))
          })
          observer.observe(document.querySelector('.file-list-container'), {
            subtree: true,
            childList: true,
            characterData: true,
          })
        }),
      typed,
    )
    await sleep(50)
    await page.keyboard.type(key)
    times.push(await measured)
    await sleep(200)
  }
  return times
}

// Every file of the folder as an argument, without overflowing the command line.
const eachFile = `find . -maxdepth 1 -type f -printf '%f\\0' | xargs -0`

function timeCommand(command, cwd) {
  const start = process.hrtime.bigint()
  execSync(command, { cwd, stdio: 'ignore', shell: '/bin/bash' })
  return Number(process.hrtime.bigint() - start) / 1e6
}

async function measure(count, { execute }) {
  const folder = makeFolder(count)
  const app = await startApp({ dialogAnswers: [[folder]] })
  const result = { count }
  try {
    const { page } = app
    await clickByText(page, 'li', '批量重命名')
    await sleep(2000)
    result.idleMemory = memoryMiB(app.process.pid)
    let start = Date.now()
    await importFolder(app, folder, count)
    result.importMs = Date.now() - start
    await sleep(1500)
    result.listedMemory = memoryMiB(app.process.pid)
    await enableInsertRule(page)
    result.keystrokeMs = median(await keystrokeTimes(page, ['x', 'y', 'z', 'w', 'v']))
    result.renameDryRunMs = timeCommand(`${eachFile} rename -n 's/^/xyzwv/' > /dev/null`, folder)

    if (execute) {
      start = Date.now()
      await clickByText(page, 'button', '执行')
      await waitForToast(page, '重命名完成')
      result.executeMs = Date.now() - start
      const renamed = readdirSync(folder).filter((name) => name.startsWith('xyzwv')).length
      result.renamedOnDisk = renamed
      const twin = makeFolder(count)
      result.renameToolMs = timeCommand(`${eachFile} rename 's/^/xyzwv/'`, twin)
      rmSync(twin, { recursive: true, force: true })
    }
  } finally {
    await app.close()
    rmSync(folder, { recursive: true, force: true })
  }
  return result
}

const fmt = (n) => n.toFixed(1)
for (const [count, options] of [
  [10000, { execute: true }],
  [100000, { execute: false }],
]) {
  const r = await measure(count, options)
  console.log(`\n${count} files listed`)
  console.log(`  import (click to toast):          ${r.importMs} ms`)
  console.log(`  keystroke to updated table:       ${fmt(r.keystrokeMs)} ms (median of 5)`)
  console.log(`  rename -n on the same folder:     ${fmt(r.renameDryRunMs)} ms`)
  if (r.executeMs !== undefined) {
    console.log(
      `  execute (click to 重命名完成):     ${r.executeMs} ms, ${r.renamedOnDisk} renamed on disk`,
    )
    console.log(`  rename on a twin folder:          ${fmt(r.renameToolMs)} ms`)
  }
  console.log(`  memory idle:   RSS ${fmt(r.idleMemory.rss)} MiB, PSS ${fmt(r.idleMemory.pss)} MiB`)
  console.log(
    `  memory listed: RSS ${fmt(r.listedMemory.rss)} MiB, PSS ${fmt(r.listedMemory.pss)} MiB`,
  )
}
