// A slow user script never freezes the window: the preview pass works in
// slices, the page keeps drawing, and "执行" waits for the pass to finish.
import { after, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startApp, waitFor } from './harness.mjs'
import { clickButton, clickText, visible, waitForToast } from './page-driver.mjs'

const folder = mkdtempSync(join(tmpdir(), 'quorrel-slow-'))
after(() => rmSync(folder, { recursive: true, force: true }))

test('a script taking 100 ms a file keeps the window drawing and renames every file', async () => {
  for (let i = 0; i < 40; i++) writeFileSync(join(folder, `f${i}.txt`), '')
  const app = await startApp({ dialogAnswers: [[folder]] })
  try {
    const { page } = app
    await clickText(page, '批量重命名')
    await clickButton(page, '选择文件夹')
    await waitForToast(page, '成功导入 40 个文件')
    await clickText(page, '自定义JS')
    await clickText(page, '启用规则')
    await waitFor('the code field', () => visible(page, './/textarea'))
    await page.evaluate(() => {
      window.frameGaps = []
      let last = performance.now()
      const onFrame = () => {
        const now = performance.now()
        window.frameGaps.push(now - last)
        last = now
        requestAnimationFrame(onFrame)
      }
      requestAnimationFrame(onFrame)
      const code = document.querySelector('textarea')
      code.value =
        "function rename() { const end = Date.now() + 100; while (Date.now() < end) {} return 'slow_' + nameWithoutExt }"
      code.dispatchEvent(new Event('input'))
    })
    // The whole pass takes 4 s; the header shows how far it has come.
    await waitFor('the pass in progress', () =>
      visible(page, './/*[starts-with(normalize-space(), "正在计算预览")]'),
    )
    await clickButton(page, '执行')
    await waitForToast(page, '重命名完成')
    assert.equal(readdirSync(folder).filter((name) => name.startsWith('slow_f')).length, 40)
    // Without slices the page would not draw for the whole 4 s; with them a
    // frame is at most a slice and one file away, whatever the load.
    const longestGap = await page.evaluate(() => Math.max(...window.frameGaps))
    assert.ok(longestGap < 2000, `the page stopped drawing for ${Math.round(longestGap)} ms`)
  } finally {
    await app.close()
  }
})
