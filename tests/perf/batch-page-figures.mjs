// Figures of the real program on the batch page, each beside a peer tool doing
// the same work on the same kind of folder in the same run, with the ratio:
//   - import a folder, click -> toast, beside `find -printf` listing it;
//   - keystroke in a rule field -> updated table, beside `rename -n`
//     computing the same new names; once with the insert rule, once with a
//     naming template that writes every file's own (distinct) modification day;
//   - the longest gap between two frames of the window during the import;
//   - execute, click -> "重命名完成", beside `mmv` giving a twin folder the
//     same new names, and beside `mmv` followed by `sync` of the folder (the
//     durable peer: the program makes the folder durable before it answers);
//     undo, click -> "撤销成功", beside the same taking them back (the median
//     of mmv's rounds, some just before and some just after);
//   - memory of the program's processes, idle and with the files listed (each
//     after a collection of the page's garbage), and
//     the difference per listed file.
// Every figure is taken for 10,000 and for 100,000 empty files in one folder
// unless counts are given; from LARGE_COUNT files on, the dated template is
// left out and mmv runs one round on each side, so that a run with 1000000
// stays within minutes.
//
// Usage: node tests/perf/batch-page-figures.mjs [count ...]   (needs DISPLAY and a build)
// QUORREL_FIGURES_BINARY=path times another build of the test host (an older
// one, say). With QUORREL_FIGURES_PROFILE=dir, a CPU profile of the page for each timed
// action is written there (open it in Chromium's DevTools, Performance tab).
import { execSync } from 'node:child_process'
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startApp, sleep, testHost, waitFor } from '../e2e/harness.mjs'
import {
  armFigure,
  clickByText,
  figureMs,
  keystrokeTimes,
  median,
  startProfile,
  timeCommand,
  toggleRule,
  visibleByText,
} from './figure-tools.mjs'

const PREFIX = 'xyzwv'
// A template that writes every file's own modification time, which all differ.
const DATED_TEMPLATE = '<name>_<date.modify:YYYY-MM-DD>_'
// The same names computed by Debian's rename from each file's own time.
const DATED_RENAME =
  `use POSIX; my $t = strftime(q{%Y-%m-%d}, localtime((stat $_)[9]));` +
  ` s/\\.txt$/_\${t}_${PREFIX}.txt/`
const binary = process.env.QUORREL_FIGURES_BINARY ?? testHost
const LARGE_COUNT = 500000

function makeFolder(count, { distinctTimes = false } = {}) {
  const folder = mkdtempSync(join(tmpdir(), `quorrel-figures-${count}-`))
  const names = Array.from({ length: count }, (_, i) => `file ${i}.txt`)
  writeFileSync(join(folder, '.list'), names.join('\n'))
  execSync(`cd "${folder}" && xargs -d '\\n' -a .list touch && rm .list`)
  // A minute and a second apart, so that every file has a day and time of its own.
  if (distinctTimes) {
    execSync(
      `perl -e 'opendir my $d, "."; my $t = 1600000000;` +
        ` for (grep { !/^\\./ } readdir $d) { utime $t, $t, $_; $t += 61 }'`,
      { cwd: folder },
    )
  }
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

// Private pages count alone toward a file's cost: PSS shares pages out among
// every process that maps them, Qt's and Chromium's among them, so it moves
// whenever another instance of the program starts or ends on the machine.
function memoryMiB(rootPid) {
  let rss = 0
  let pss = 0
  let own = 0
  for (const pid of processTree(rootPid)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
      const kib = (field) => Number(rollup.match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'))[1])
      rss += kib('Rss')
      pss += kib('Pss')
      own += kib('Private_Clean') + kib('Private_Dirty')
    } catch {
      // gone meanwhile
    }
  }
  return { rss: rss / 1024, pss: pss / 1024, own: own / 1024 }
}

/** Memory after a full collection of the page's garbage, so that two figures compare. */
async function settledMemoryMiB(page, rootPid) {
  const session = await page.createCDPSession()
  await session.send('HeapProfiler.collectGarbage')
  await session.detach()
  await sleep(500)
  return memoryMiB(rootPid)
}

/**
 * Clicks the button and measures, in the page's own clock, the time from the
 * click to the first frame that shows a message holding `toastText`. The
 * pointer rests on the button first, as a person's does before a click: under
 * Xvfb every frame is painted in software on the host's main thread, and the
 * button's hover transition, started in the same instant as the press, holds
 * up the click's own messages there by about 100 ms.
 */
async function clickToToast(page, buttonText, toastText, label, { frameGaps = false } = {}) {
  const button = await visibleByText(page, 'button', buttonText)
  await button.hover()
  await sleep(600)
  if (frameGaps) await page.evaluate(watchFrameGaps)
  await armFigure(page, {
    event: 'click',
    shown: `(text) =>
      [...document.querySelectorAll('.el-message')].some((m) => m.textContent.includes(text))`,
    arg: toastText,
  })
  const profiler = await startProfile(page)
  await button.click()
  const ms = await figureMs(page)
  await profiler?.stop(label)
  if (!frameGaps) return ms
  return { ms, ...(await page.evaluate(() => window.__frameGaps.stop())) }
}

/**
 * In the page: keeps the gaps between two frames until `__frameGaps.stop()`, the
 * page's own long tasks (50 ms and more) meanwhile, and how many different
 * counts of processed files the progress panel showed in those frames. A gap
 * that the page's long tasks do not fill was spent elsewhere: in the host's
 * window thread, which paints every frame under Xvfb.
 */
function watchFrameGaps() {
  const start = performance.now()
  let last = start
  let running = true
  const gaps = []
  const longTasks = []
  const observer =
    typeof PerformanceObserver === 'function' &&
    PerformanceObserver.supportedEntryTypes?.includes('longtask')
      ? new PerformanceObserver((list) => {
          for (const task of list.getEntries()) {
            longTasks.push([task.startTime, task.startTime + task.duration])
          }
        })
      : null
  observer?.observe({ type: 'longtask' })
  const progressShown = new Set()
  const onFrame = (now) => {
    if (now - last > 34) gaps.push([last, now])
    last = now
    const processed = document
      .querySelector('.progress-section')
      ?.textContent.match(/已处理: (\d+)/)
    if (processed) progressShown.add(processed[1])
    if (running) requestAnimationFrame(onFrame)
  }
  requestAnimationFrame(onFrame)
  window.__frameGaps = {
    stop: () => {
      running = false
      gaps.push([last, performance.now()])
      if (observer)
        for (const task of observer.takeRecords()) {
          longTasks.push([task.startTime, task.startTime + task.duration])
        }
      observer?.disconnect()
      const busy = ([from, to]) =>
        longTasks.reduce((sum, [s, e]) => sum + Math.max(0, Math.min(e, to) - Math.max(s, from)), 0)
      const longest = gaps
        .sort((a, b) => b[1] - b[0] - (a[1] - a[0]))
        .slice(0, 3)
        .map((gap) => ({ ms: gap[1] - gap[0], endMs: gap[1] - start, pageBusyMs: busy(gap) }))
      return {
        longestGapMs: longest[0]?.ms ?? 0,
        // Where that gap ended, from the start of the watch.
        longestGapEndMs: longest[0]?.endMs ?? 0,
        longestGaps: longest,
        gapsOver100: gaps.filter(([from, to]) => to - from > 100).length,
        longTasksObserved: observer !== null,
        progressSteps: progressShown.size,
      }
    },
  }
}

/** "117 ms ending 3696 ms after the click (the page busy 109 ms), …" of the longest gaps. */
const gapsText = (run) =>
  run.longestGaps
    .map(
      (gap) =>
        `${Math.round(gap.ms)} ms ending ${Math.round(gap.endMs)} ms` +
        (run.longTasksObserved ? ` (page busy ${Math.round(gap.pageBusyMs)} ms)` : ''),
    )
    .join(', ') + `; ${run.gapsOver100} over 100 ms`

async function enableDatedTemplate(page) {
  await toggleRule(page, '全新命名')
  const input = await page.$('input[placeholder^="输入命名模板"]')
  await input.click()
  await page.keyboard.type(DATED_TEMPLATE)
  await sleep(1500)
}

// Every file of the folder as an argument, without overflowing the command line.
const eachFile = `find . -maxdepth 1 -type f -printf '%f\\0' | xargs -0`
const listWithFind = (folder) => `find '${folder}' -printf '%h/%f\\t%s\\t%T@\\n' > /dev/null`
const countPrefixed = (folder) => readdirSync(folder).filter((n) => n.startsWith(PREFIX)).length

/**
 * Rounds of mmv renaming every file of the twin folder and back, each time
 * added to `times`; the folder is written out after them, so that no
 * writeback of theirs runs while the program is timed.
 */
function mmvRounds(folder, count, rounds, times) {
  const forth = `mmv '*' '${PREFIX}#1'`
  const back = `mmv '${PREFIX}*' '#1'`
  const checked = (renamed) => {
    if (countPrefixed(folder) !== renamed) throw new Error('mmv did not rename the twin folder')
  }
  for (let round = 0; round < rounds; round++) {
    times.execute.push(timeCommand(forth, folder))
    checked(count)
    times.undo.push(timeCommand(back, folder))
    checked(0)
    execSync('sync')
    times.durableExecute.push(timeCommand(`${forth} && sync .`, folder))
    checked(count)
    times.durableUndo.push(timeCommand(`${back} && sync .`, folder))
    checked(0)
  }
  execSync('sync')
}

/** Where a long run is, on the standard error, so that a stuck step shows. */
const stage = (text) => console.error(`  [${new Date().toISOString().slice(11, 19)}] ${text}`)

async function measure(count) {
  const folder = makeFolder(count, { distinctTimes: true })
  const twin = makeFolder(count)
  // Both folders written out before anything is timed, so that no writeback runs meanwhile.
  execSync('sync')
  const app = await startApp({ dialogAnswers: [[folder]], binary })
  const large = count >= LARGE_COUNT
  const r = { count, large }
  let closing = false
  // A program that ends mid-run leaves a figure waiting forever: say so and stop.
  void app.exited.then(({ code, signal }) => {
    if (closing) return
    console.error(
      `the program ended (${signal ?? code}) during the run:\n${app.stderr().slice(-3000)}`,
    )
    process.exit(1)
  })
  try {
    const { page } = app
    await clickByText(page, 'li', '批量重命名')
    await sleep(2000)
    r.idleMemory = await settledMemoryMiB(page, app.process.pid)

    stage('import')
    const imported = await clickToToast(
      page,
      '选择文件夹',
      `成功导入 ${count} 个文件`,
      `import-${count}`,
      { frameGaps: true },
    )
    r.importMs = imported.ms
    r.importGaps = imported
    await sleep(1500)
    r.findMs = median([1, 2, 3].map(() => timeCommand(listWithFind(folder), folder)))
    await sleep(1500)
    r.listedMemory = await settledMemoryMiB(page, app.process.pid)

    stage('keystrokes')
    await toggleRule(page, '新增/插入字符')
    r.keystrokeMs = median(await keystrokeTimes(page, [...PREFIX]))
    const dryRun = `${eachFile} rename -n 's/^/${PREFIX}/' > /dev/null`
    r.renameDryRunMs = median([1, 2, 3].map(() => timeCommand(dryRun, folder)))
    await sleep(1000)

    // mmv's rounds come just before and just after the program's own, so that
    // both are timed in the same state of the machine, which drifts here by
    // a third within a minute.
    const mmvTimes = { execute: [], undo: [], durableExecute: [], durableUndo: [] }
    mmvRounds(twin, count, large ? 1 : 3, mmvTimes)
    stage('execute')
    r.execute = await clickToToast(page, '执行', '重命名完成', `execute-${count}`, {
      frameGaps: true,
    })
    r.executeMs = r.execute.ms
    r.renamedOnDisk = countPrefixed(folder)
    await waitFor('the progress panel to go', async () => !(await page.$('.progress-section')))

    stage('undo')
    r.undo = await clickToToast(page, '撤销', '撤销成功', `undo-${count}`, { frameGaps: true })
    r.undoMs = r.undo.ms
    r.leftRenamed = countPrefixed(folder)
    mmvRounds(twin, count, large ? 1 : 2, mmvTimes)
    r.mmvExecuteMs = median(mmvTimes.execute)
    r.mmvUndoMs = median(mmvTimes.undo)
    r.syncedExecuteMs = median(mmvTimes.durableExecute)
    r.syncedUndoMs = median(mmvTimes.durableUndo)
    if (large) return r
    await sleep(1500)

    await toggleRule(page, '新增/插入字符')
    await enableDatedTemplate(page)
    const templateField = 'input[placeholder^="输入命名模板"]'
    r.templateKeystrokeMs = median(await keystrokeTimes(page, [...PREFIX], templateField))
    const datedDryRun = `${eachFile} rename -n '${DATED_RENAME}' > /dev/null`
    r.datedDryRunMs = median([1, 2, 3].map(() => timeCommand(datedDryRun, folder)))
  } finally {
    closing = true
    await app.close()
    rmSync(folder, { recursive: true, force: true })
    rmSync(twin, { recursive: true, force: true })
  }
  return r
}

const ms = (n) => `${Math.round(n)} ms`.padStart(9)
const mib = (m) =>
  `RSS ${m.rss.toFixed(1)} MiB, PSS ${m.pss.toFixed(1)} MiB, private ${m.own.toFixed(1)} MiB`
const line = (label, ours, peerLabel, peer) =>
  console.log(
    `  ${label.padEnd(34)}${ms(ours)}   ${peerLabel.padEnd(18)}${ms(peer)}   ` +
      `${(ours / peer).toFixed(1)}×`,
  )

const counts = process.argv.slice(2).map(Number)
for (const count of counts.length > 0 ? counts : [10000, 100000]) {
  const r = await measure(count)
  console.log(`\n${count} files in one folder`)
  console.log(`  load: ${execSync('uptime').toString().trim()}`)
  line('import, click → toast', r.importMs, 'find -printf', r.findMs)
  console.log(`  import: longest frame gaps ${gapsText(r.importGaps)}`)
  line('keystroke → table (median of 5)', r.keystrokeMs, 'rename -n', r.renameDryRunMs)
  if (!r.large) {
    line('  the same, dated template', r.templateKeystrokeMs, 'rename -n, dated', r.datedDryRunMs)
  }
  line('execute, click → 重命名完成', r.executeMs, 'mmv && sync .', r.syncedExecuteMs)
  line('', r.executeMs, 'mmv', r.mmvExecuteMs)
  line('undo, click → 撤销成功', r.undoMs, 'mmv && sync .', r.syncedUndoMs)
  line('', r.undoMs, 'mmv', r.mmvUndoMs)
  for (const [label, run] of [
    ['execute', r.execute],
    ['undo', r.undo],
  ]) {
    console.log(`  ${label}: longest frame gaps ${gapsText(run)}`)
    console.log(`    ${run.progressSteps} different counts of processed files shown`)
  }
  console.log(`  on disk: ${r.renamedOnDisk} renamed, ${r.leftRenamed} left after undo`)
  console.log(`  memory idle:   ${mib(r.idleMemory)}`)
  console.log(
    `  memory listed: ${mib(r.listedMemory)} (+${(r.listedMemory.own - r.idleMemory.own).toFixed(1)} MiB private)`,
  )
  const perFile = ((r.listedMemory.own - r.idleMemory.own) * 1024 * 1024) / count
  console.log(`  memory per listed file: ${Math.round(perFile)} bytes private above idle`)
}
