// What the figure scripts share: finding and clicking what a person sees, timing
// a peer command, a keystroke's way to the table, and CPU profiles of the page.
import { execSync } from 'node:child_process'
import { writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { sleep, waitFor } from '../e2e/harness.mjs'

export const profileFolder = process.env.QUORREL_FIGURES_PROFILE

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

export async function visibleByText(page, selector, text) {
  return waitFor(`"${text}"`, async () => {
    const found = await page.$$(`xpath/.//${selector}[normalize-space()="${text}"]`)
    for (const candidate of found) {
      if ((await candidate.isVisible()) && !(await candidate.evaluate((e) => e.disabled))) {
        return candidate
      }
    }
    return null
  })
}

export async function clickByText(page, selector, text) {
  await (await visibleByText(page, selector, text)).click()
}

/**
 * Starts a CPU profile of the page, sampled every `intervalUs` microseconds, when
 * QUORREL_FIGURES_PROFILE names a folder; null otherwise. Its file is named by
 * the label given to `stop`.
 */
export async function startProfile(page, intervalUs = 200) {
  if (!profileFolder) return null
  const session = await page.createCDPSession()
  await session.send('Profiler.enable')
  await session.send('Profiler.setSamplingInterval', { interval: intervalUs })
  await session.send('Profiler.start')
  return {
    async stop(label) {
      const { profile } = await session.send('Profiler.stop')
      const file = label.replace(/[^\w-]+/g, '-')
      writeFileSync(join(profileFolder, `${file}.cpuprofile`), JSON.stringify(profile))
      await session.detach()
    },
  }
}

/**
 * Makes `window.__figure` in the page the time, in the page's own clock, from
 * the next `event` to the first frame after a change below `root` for which
 * `shown(arg)` holds; `shown` is the source of a function that runs in the
 * page. Armed before the input is given: a page still busy with the last one
 * would otherwise hear it before it listens.
 */
export async function armFigure(page, { event, shown, arg = null, root = 'body' }) {
  await page.evaluate(
    ({ event, shown, arg, root }) => {
      const isShown = new Function(`return (${shown})`)()
      window.__figure = new Promise((resolve) => {
        let startedAt
        document.addEventListener(event, () => (startedAt = performance.now()), {
          capture: true,
          once: true,
        })
        const observer = new MutationObserver(() => {
          if (startedAt === undefined || !isShown(arg)) return
          observer.disconnect()
          requestAnimationFrame(() => resolve(performance.now() - startedAt))
        })
        observer.observe(document.querySelector(root), {
          subtree: true,
          childList: true,
          characterData: true,
        })
      })
    },
    { event, shown, arg, root },
  )
}

/** The time armFigure measures, once the page has it. */
export async function figureMs(page) {
  const ms = await page.evaluate(() => window.__figure)
  await page.evaluate(() => delete window.__figure)
  return ms
}

/** Turns a rule's "启用规则" box over, on its tab. */
export async function toggleRule(page, tab) {
  await clickByText(page, '*[contains(@class,"el-tabs__item")]', tab)
  await sleep(300)
  await page.evaluate(() => {
    const label = [...document.querySelectorAll('.el-checkbox')].find(
      (box) => box.offsetParent !== null && box.textContent.trim() === '启用规则',
    )
    label.click()
  })
  await sleep(500)
}

// Types characters one by one at the end of a rule's text field and measures,
// in the page's own clock, the time from each key to the first row showing it.
// With `label`, the keys go into one CPU profile of that name (see startProfile).
export async function keystrokeTimes(
  page,
  keys,
  field = 'input[placeholder="请输入要插入的内容"]',
  label = null,
) {
  const profiler = label ? await startProfile(page) : null
  const input = await page.$(field)
  await input.click()
  await page.keyboard.press('End')
  const times = []
  let typed = ''
  for (const key of keys) {
    typed += key
    await armFigure(page, {
      event: 'keydown',
      shown: `(typed) =>
        (document.querySelector('.file-list-container .el-table__body tr td:nth-child(4)')
          ?.textContent ?? '').includes(typed)`,
      arg: typed,
      root: '.file-list-container',
    })
    await sleep(50)
    await page.keyboard.type(key)
    times.push(await figureMs(page))
    await sleep(200)
  }
  await profiler?.stop(label)
  return times
}

export function timeCommand(command, cwd) {
  const start = process.hrtime.bigint()
  execSync(command, { cwd, stdio: 'ignore', shell: '/bin/bash' })
  return Number(process.hrtime.bigint() - start) / 1e6
}
