// The batch-rename page's look in the real window: the controls as the style draws them, and the
// "目录" column's tooltip with the whole path, above its cell, inside the window.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, startApp, waitFor } from './harness.mjs'
import { clickButton, clickText, waitForToast } from './page-driver.mjs'

describe("the batch page's controls and the directory tooltip", () => {
  let app
  let page
  let root
  let longFolder

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'quorrel-paths-'))
    longFolder = join(
      root,
      ...Array.from({ length: 12 }, (_, i) => `a-rather-long-folder-name-${i}`),
    )
    mkdirSync(longFolder, { recursive: true })
    writeFileSync(join(longFolder, 'deep.txt'), 'deep')
    writeFileSync(join(root, 'top.txt'), 'top')
    app = await startApp({ dialogAnswers: [[root]] })
    page = app.page
    await clickText(page, '批量重命名')
    await page.waitForSelector('.batch-rename-card')
    await clickButton(page, '选择文件夹')
    await waitForToast(page, '成功导入 2 个文件')
    await clickText(page, '显示目录')
    await waitFor('the directory cells', async () => (await page.$$('.path-cell')).length === 2)
  })

  after(async () => {
    await app?.close()
    if (root) rmSync(root, { recursive: true, force: true })
  })

  test('draws the controls with the corners, sizes and colours of the style', async () => {
    // Each probe names an element by a selector and a text it holds (or none), and one computed
    // style property of it or of a part inside it.
    const probes = [
      ['button icon', '.operation-buttons button', '刷新', '.el-icon', 'font-size', '16px'],
      ['button corner', '.view-options button', '全选', '', 'border-top-left-radius', '2px'],
      [
        'group inner corner',
        '.operation-buttons button',
        '刷新',
        '',
        'border-top-right-radius',
        '0px',
      ],
      [
        'group inner corner',
        '.operation-buttons button',
        '重做',
        '',
        'border-top-left-radius',
        '0px',
      ],
      ['input corner', '.filter-row .el-input__wrapper', '', '', 'border-top-left-radius', '2px'],
      ['first tab padding', '.el-tabs__item', '删除/替换字符', '', 'padding-left', '20px'],
      ['last tab padding', '.el-tabs__item', '自定义JS', '', 'padding-right', '20px'],
      ['table text', '.el-table__body td', 'top.txt', '', 'color', 'rgb(48, 49, 51)'],
      [
        'text button fill',
        '.drop-zone button',
        '选择文件',
        '',
        'background-color',
        'rgba(0, 0, 0, 0)',
      ],
    ]
    const found = await page.evaluate((probes) => {
      const style = ([, selector, text, part, property]) => {
        const element = [...document.querySelectorAll(selector)].find(
          (candidate) => !text || candidate.textContent.trim() === text,
        )
        const target = part ? element?.querySelector(part) : element
        return target
          ? getComputedStyle(target)[property.replace(/-(\w)/g, (_, c) => c.toUpperCase())]
          : null
      }
      return probes.map((probe) => [probe[0], style(probe)])
    }, probes)
    assert.deepEqual(
      found,
      probes.map((probe) => [probe[0], probe[5]]),
    )

    // Under the mouse a text button only lightens its text.
    const [chooseFiles] = await page.$$(
      'xpath/.//div[contains(@class,"drop-zone")]//button[normalize-space()="选择文件"]',
    )
    await chooseFiles.hover()
    await sleep(300)
    const hovered = await chooseFiles.evaluate((button) => {
      const style = getComputedStyle(button)
      return [style.backgroundColor, style.color]
    })
    assert.deepEqual(hovered, ['rgba(0, 0, 0, 0)', 'rgb(121, 187, 255)'])
    await page.mouse.move(2, 2)
  })

  test('keeps a number too long to hold exactly, and says beside the field what it uses', async () => {
    await clickText(page, '序号补齐')
    const [groupField] = await page.$$('#pane-sequence .el-input-number input')
    await groupField.click({ clickCount: 3 })
    await groupField.type('12345678901234567890')
    await page.keyboard.press('Enter')
    await waitFor('the note', () => page.$('#pane-sequence .rounding-note'), 5000)
    const shown = await page.$eval('#pane-sequence', (pane) => ({
      value: pane.querySelector('.el-input-number input').value,
      note: pane.querySelector('.rounding-note').textContent.trim(),
    }))
    assert.deepEqual(shown, {
      value: '12345678901234567000',
      note: '该数值无法精确保存，实际按 12345678901234567000 计算',
    })
    await groupField.click({ clickCount: 3 })
    await groupField.type('3')
    await page.keyboard.press('Enter')
    await waitFor(
      'the note to go',
      async () => !(await page.$('#pane-sequence .rounding-note')),
      5000,
    )
    await clickText(page, '删除/替换字符')
  })

  /** The tooltip on screen: its text and where it stands against the window and the cell. */
  const shownTooltip = (cell) =>
    page.evaluate((cell) => {
      const tip = [...document.querySelectorAll('.path-tooltip')].find(
        (popper) =>
          popper.getBoundingClientRect().width > 0 && getComputedStyle(popper).display !== 'none',
      )
      if (!tip) return null
      const box = tip.getBoundingClientRect()
      const cellBox = cell.getBoundingClientRect()
      return {
        text: tip.textContent.trim(),
        insideWindow:
          box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight,
        aboveCell: box.bottom <= cellBox.top + 1,
      }
    }, cell)

  for (const which of ['long', 'short']) {
    test(`shows the whole ${which} path above its cell after 500 ms`, async () => {
      const expected = which === 'long' ? longFolder : root
      const cells = await page.$$('.path-cell')
      let cell
      for (const candidate of cells) {
        if ((await candidate.evaluate((c) => c.textContent.trim())) === expected) cell = candidate
      }
      assert.ok(cell, `a cell shows ${expected}`)
      await page.mouse.move(2, 2)
      await cell.hover()
      await sleep(150)
      assert.equal(await shownTooltip(cell), null, 'nothing shows before 500 ms')
      const shown = await waitFor('the tooltip', () => shownTooltip(cell), 5000)
      assert.deepEqual(shown, { text: expected, insideWindow: true, aboveCell: true })
      await page.mouse.move(2, 2)
      await waitFor('the tooltip to go', async () => (await shownTooltip(cell)) === null, 5000)
    })
  }
})
