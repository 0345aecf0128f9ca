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

/** Starts a CPU profile of the page when QUORREL_FIGURES_PROFILE names a folder; null otherwise. */
export async function startProfile(page) {
  if (!profileFolder) return null
  const session = await page.createCDPSession()
  await session.send('Profiler.enable')
  await session.send('Profiler.setSamplingInterval', { interval: 200 })
  await session.send('Profiler.start')
  return {
    async stop(label) {
      const { profile } = await session.send('Profiler.stop')
      writeFileSync(join(profileFolder, `${label}.cpuprofile`), JSON.stringify(profile))
      await session.detach()
    },
  }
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
    // Set up before the key is sent: a page still busy with the last key would
    // otherwise hear this one before it listens.
    await page.evaluate((expectedPrefix) => {
      window.__keystroke = new Promise((resolve) => {
        let keyAt
        document.addEventListener('keydown', () => (keyAt = performance.now()), {
          once: true,
          capture: true,
        })
        const firstNewName = () =>
          document.querySelector('.file-list-container .el-table__body tr td:nth-child(4)')
            ?.textContent ?? ''
        const observer = new MutationObserver(() => {
          if (keyAt === undefined || !firstNewName().includes(expectedPrefix)) return
          observer.disconnect()
          requestAnimationFrame(() => resolve(performance.now() - keyAt))
        })
        observer.observe(document.querySelector('.file-list-container'), {
          subtree: true,
          childList: true,
          characterData: true,
        })
      })
    }, typed)
    await sleep(50)
    await page.keyboard.type(key)
    times.push(await page.evaluate(() => window.__keystroke))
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
