// Drives the program's page by what a person sees: visible texts, buttons and
// messages.
import { waitFor } from './harness.mjs'

export const xpathText = (text) => `normalize-space()=${JSON.stringify(text)}`

export async function visible(page, xpath) {
  for (const handle of await page.$$(`xpath/${xpath}`)) {
    if (await handle.isVisible()) return handle
  }
  return null
}

export async function clickButton(page, text) {
  const button = await waitFor(`the button "${text}"`, async () => {
    const found = await visible(page, `.//button[${xpathText(text)}]`)
    return found && !(await found.evaluate((b) => b.disabled)) ? found : null
  })
  await button.click()
}

export async function clickText(page, text) {
  const element = await waitFor(`"${text}"`, () =>
    visible(page, `.//*[${xpathText(text)} and not(*[${xpathText(text)}])]`),
  )
  await element.click()
}

/** Waits for a toast message with this text, shown since the last wait that found it. */
export async function waitForToast(page, text, timeoutMs = undefined) {
  await waitFor(
    `the message "${text}"`,
    () =>
      page.evaluate((text) => {
        const at = window.__toastLog.indexOf(text)
        if (at >= 0) window.__toastLog.splice(at, 1)
        return at >= 0
      }, text),
    timeoutMs,
  )
}

export const headerText = (page) =>
  page.$eval('.batch-rename-card .card-header', (h) => h.textContent.trim())

/**
 * The rows the table has loaded: its body is as tall as they are, though it
 * draws only the ones in view.
 */
export const loadedRowCount = (page) =>
  page.$eval('.file-list-container .rows-extent', (extent) =>
    Math.floor(extent.getBoundingClientRect().height / 40),
  )

/** The body rows the table draws: [shown position, old name, new name, tinted]. */
export const tableRows = (page) =>
  page.$$eval('.file-list-container .file-table-body tbody tr', (rows) =>
    rows.map((row) => {
      const cells = [...row.querySelectorAll('td')].map((td) => td.textContent.trim())
      return [cells[1], cells[2], cells[3], row.classList.contains('changed-row')]
    }),
  )
