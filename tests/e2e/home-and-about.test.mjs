// The Home and About pages in the real window: their texts, the way into the batch page, the
// versions this build was made with, and the team's links going out to the system's browser.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { repositoryRoot, sleep, startApp, waitFor } from './harness.mjs'
import { clickButton, clickText, headerText, waitForToast, xpathText } from './page-driver.mjs'

const packageVersion = (name) =>
  JSON.parse(
    readFileSync(
      join(repositoryRoot, name ? `node_modules/${name}/package.json` : 'package.json'),
      'utf8',
    ),
  ).version

/** The version of the Qt that the build found, as its CMake package states it. */
function builtQtVersion() {
  const cache = readFileSync(join(repositoryRoot, 'build/CMakeCache.txt'), 'utf8')
  const qtDir = cache.match(/^Qt6_DIR:PATH=(.*)$/m)[1]
  const config = ['Qt6ConfigVersionImpl.cmake', 'Qt6ConfigVersion.cmake']
    .map((file) => join(qtDir, file))
    .filter((file) => existsSync(file))
    .map((file) => readFileSync(file, 'utf8'))
    .join('\n')
  return config.match(/set\(PACKAGE_VERSION "([\d.]+)"\)/)[1]
}

const texts = (page, selector) =>
  page.$$eval(selector, (all) => all.map((element) => element.textContent.trim()))

async function openPage(page, label, selector) {
  const [entry] = await page.$$(`xpath/.//li[contains(@class,"el-menu-item")][${xpathText(label)}]`)
  await entry.click()
  await page.waitForSelector(selector)
}

describe('the Home page', () => {
  let app
  let page
  let folder

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'quorrel-home-'))
    for (const name of ['a.txt', 'b.txt', 'c.txt']) writeFileSync(join(folder, name), name)
    app = await startApp({ dialogAnswers: [[folder]] })
    page = app.page
    await page.waitForSelector('.home-container')
  })

  after(async () => {
    await app?.close()
    if (folder) rmSync(folder, { recursive: true, force: true })
  })

  test('shows its title, the four cards and the four steps', async () => {
    assert.deepEqual(await texts(page, '.welcome-section h1'), ['欢迎使用 Quorrel'])
    assert.deepEqual(await texts(page, '.feature-heading'), [
      '基础重命名',
      '高级功能',
      '操作保障',
      '高效便捷',
    ])
    assert.deepEqual(await texts(page, '.step-heading'), [
      '选择文件',
      '设置规则',
      '预览结果',
      '完成重命名',
    ])
    assert.equal((await page.$$('.workflow-step .step-arrow')).length, 3)
  })

  test('turns to one column at 768 px and back to two at 769 px', async () => {
    const layout = () =>
      page.evaluate(() => ({
        cardLefts: new Set(
          [...document.querySelectorAll('.feature-card')].map((c) =>
            Math.round(c.getBoundingClientRect().left),
          ),
        ).size,
        stepTops: new Set(
          [...document.querySelectorAll('.workflow-step')].map((s) =>
            Math.round(s.getBoundingClientRect().top),
          ),
        ).size,
      }))
    try {
      await page.setViewport({ width: 768, height: 800 })
      assert.deepEqual(await layout(), { cardLefts: 1, stepTops: 4 })
      await page.setViewport({ width: 769, height: 800 })
      assert.deepEqual(await layout(), { cardLefts: 2, stepTops: 1 })
    } finally {
      await page.setViewport(null)
    }
  })

  test('enters over 1 s, and at once when the system asks for reduced motion', async () => {
    const durations = () =>
      page.$$eval('.welcome-section, .main-content', (all) =>
        all.map((element) => getComputedStyle(element).animationDuration),
      )
    assert.deepEqual(await durations(), ['1s', '1s'])
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }])
    try {
      assert.deepEqual(await durations(), ['0.001s', '0.001s'])
    } finally {
      await page.emulateMediaFeatures([])
    }
  })

  test('"立即开始使用" opens the batch page with the file list kept', async () => {
    await openPage(page, '批量重命名', '.batch-rename-card')
    await clickButton(page, '选择文件夹')
    await waitForToast(page, '成功导入 3 个文件')
    await openPage(page, '首页', '.home-container')
    // The button rises into place as the page enters: click it where it comes to rest.
    await page.waitForFunction(() =>
      document.getAnimations().every((animation) => animation.playState === 'finished'),
    )
    await clickButton(page, '立即开始使用')
    await page.waitForSelector('.batch-rename-card')
    assert.equal(new URL(page.url()).pathname, '/batch-rename')
    assert.equal(await headerText(page), '共 3 个文件')
  })
})

describe('the About page', () => {
  let app
  let page

  before(async () => {
    app = await startApp()
    page = app.page
    await openPage(page, '关于', '.about-container')
  })

  after(async () => {
    await app?.close()
  })

  test("shows the program's version", async () => {
    await waitFor('the version line', () => page.$('.version-line'))
    assert.deepEqual(await texts(page, '.version-line'), [`当前版本: v${packageVersion()}`])
  })

  test('lists the four technologies with the versions of this build', async () => {
    const entries = await page.$$eval('.tech-entry', (all) =>
      all.map((entry) => ({
        name: entry.querySelector('.tech-name').textContent.trim(),
        version: entry.querySelector('.tech-version')?.textContent.trim(),
        logo: entry.querySelector('img').getAttribute('alt'),
        logoLoaded: entry.querySelector('img').naturalWidth > 0,
      })),
    )
    assert.deepEqual(entries, [
      { name: 'Qt', version: `v${builtQtVersion()}`, logo: 'Logo', logoLoaded: true },
      { name: 'Vue', version: `v${packageVersion('vue')}`, logo: 'Logo', logoLoaded: true },
      {
        name: 'Element Plus',
        version: `v${packageVersion('element-plus')}`,
        logo: 'Logo',
        logoLoaded: true,
      },
      { name: 'Vite', version: `v${packageVersion('vite')}`, logo: 'Logo', logoLoaded: true },
    ])
  })

  test('presents the team with its links and contact address', async () => {
    assert.deepEqual(await texts(page, '.team-name'), ['Quorrel 开发团队'])
    assert.deepEqual(await texts(page, '.contact-links .el-link'), [
      'GitHub',
      '反馈建议',
      '使用文档',
    ])
    // The test host's build sets the repository and issue pages and leaves the documentation unset.
    const links = await page.$$eval('.contact-links .el-link', (all) =>
      all.map((link) => [link.getAttribute('href'), link.getAttribute('target')]),
    )
    assert.deepEqual(links, [
      ['https://quorrel.test/source', '_blank'],
      ['https://quorrel.test/issues', '_blank'],
      [null, null],
    ])
    assert.deepEqual(await texts(page, '.contact-email'), ['team@quorrel.test'])
  })

  test('carries the licence texts of the conversion dictionaries and libraries', async () => {
    assert.deepEqual(await texts(page, '.licence-notices .notice-name'), [
      'OpenCC 词典',
      'opencc-js',
      'pinyin-pro',
      'iconv-lite',
      'jschardet',
    ])
    const licences = await page.$$eval('.licence-notices .notice-text', (all) =>
      all.map((text) =>
        text.textContent
          .split('\n')
          .find((line) => line.trim() !== '')
          .trim(),
      ),
    )
    assert.deepEqual(licences, [
      'Apache License',
      'MIT License',
      'MIT License',
      'Copyright (c) 2011 Alexander Shtuchkin',
      'Copyright (c) 2026 Dan Blanchard (Python source)',
    ])
  })

  test('keeps each description line and the motto on one line in the window as it opens', async () => {
    // Counted as the lines the text's boxes start on, once the entry animations have ended.
    await sleep(1200)
    const lineCounts = await page.$$eval('.tech-description, .team-line, .team-motto', (all) =>
      all.map((element) => {
        const range = document.createRange()
        range.selectNodeContents(element)
        const tops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)))
        return [element.textContent.trim(), tops.size]
      }),
    )
    assert.equal(lineCounts.length, 6)
    for (const [text, lines] of lineCounts) assert.equal(lines, 1, text)
  })

  test('"反馈建议" goes to the system browser and the page stays', async () => {
    await page.evaluate(() => (window.pageLoadMarker = 'still here'))
    await clickText(page, '反馈建议')
    await waitFor('the opened address', () => app.openedUrls().length > 0)
    assert.deepEqual(app.openedUrls(), ['https://quorrel.test/issues'])
    assert.equal(new URL(page.url()).pathname, '/about')
    assert.equal(await page.evaluate(() => window.pageLoadMarker), 'still here')
    assert.ok(await page.$('.about-container'))
  })

  test('an unset link leads nowhere', async () => {
    const before = app.openedUrls().length
    await clickText(page, '使用文档')
    await sleep(1000)
    assert.equal(app.openedUrls().length, before)
    assert.equal(new URL(page.url()).pathname, '/about')
  })
})
