// Drives the program's page by what a person sees: visible texts, buttons and
// messages.
import { sleep, startApp, waitFor } from './harness.mjs'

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

/** Fails a wait on a page whose program has gone, instead of waiting out its time. */
function gone(page) {
  if (page.browser().connected) return null
  throw Object.assign(new Error('the program has gone'), { waitedInVain: true })
}

/** Waits for a toast message with this text, shown since the last wait that found it. */
export async function waitForToast(page, text, timeoutMs = undefined) {
  await waitFor(
    `the message "${text}"`,
    () =>
      gone(page) ||
      page.evaluate((text) => {
        const at = window.__toastLog.indexOf(text)
        if (at >= 0) window.__toastLog.splice(at, 1)
        return at >= 0
      }, text),
    timeoutMs,
  )
}

/** Waits for a toast message whose text starts with `start`, and gives its whole text. */
export async function waitForToastStarting(page, start, timeoutMs = undefined) {
  return waitFor(
    `a message starting "${start}"`,
    () =>
      gone(page) ||
      page.evaluate((start) => {
        const at = window.__toastLog.findIndex((text) => text.startsWith(start))
        return at >= 0 && window.__toastLog.splice(at, 1)[0]
      }, start),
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

/** Opens the batch-rename page, as a click on its entry in the sidebar does. */
export async function openBatchPage(page) {
  await clickText(page, '批量重命名')
  await page.waitForSelector('.batch-rename-card')
}

/** Imports a folder through "选择文件夹" (the scripted dialog answers it) and waits for its count. */
export async function importFolder(page, count, timeoutMs = undefined) {
  await clickButton(page, '选择文件夹')
  await waitForToast(page, `成功导入 ${count} 个文件`, timeoutMs)
}

/** Starts the program on the batch page with the `count` files of `folder` imported. */
export async function startWithFolder(folder, count, timeoutMs = undefined, env = undefined) {
  const app = await startApp({ dialogAnswers: [[folder]], env })
  await openBatchPage(app.page)
  await importFolder(app.page, count, timeoutMs)
  return app
}

/** Replaces the text of the field that `xpath` finds, typing as a person does. */
export async function typeInto(page, xpath, text) {
  const field = await waitFor(xpath, () => visible(page, xpath))
  await field.click({ clickCount: 3 })
  await field.type(text)
}

export const byPlaceholder = (placeholder) =>
  `.//input[@placeholder=${JSON.stringify(placeholder)}]`

/** Turns the custom script rule on with this code, typed as a person does, and lets the preview follow. */
export async function useScript(page, code) {
  await clickText(page, '自定义JS')
  await clickText(page, '启用规则')
  const area = await waitFor('the code field', () => visible(page, './/textarea'))
  await area.click()
  await area.type(code)
  await sleep(500)
}
