import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { invokeOverOwnChannel, startApp, waitFor, windowGeometry } from './harness.mjs'

describe('the main window and its frame', () => {
  let app
  before(async () => {
    app = await startApp()
  })
  after(async () => {
    await app?.close()
  })

  test('is titled Quorrel, shows its page at 1250 × 800 and starts on the Home route', async () => {
    const geometry = await waitFor('the Quorrel window', () => windowGeometry('Quorrel'))
    const inner = await app.page.evaluate(() => [window.innerWidth, window.innerHeight])
    assert.deepEqual(inner, [1250, 800])
    // The menu bar sits above the page, inside the window.
    assert.equal(geometry.width, 1250)
    assert.ok(geometry.height > 800 && geometry.height < 860, `height ${geometry.height}`)
    assert.equal(new URL(app.page.url()).pathname, '/')
  })

  test('shows the logo and the three entries, with the Home entry active', async () => {
    const frame = await app.page.evaluate(() => {
      const logo = document.querySelector('.app-title img.logo-image')
      return {
        logoAlt: logo?.getAttribute('alt'),
        logoLoaded: logo instanceof HTMLImageElement && logo.complete && logo.naturalWidth > 0,
        logoWidth: logo?.getBoundingClientRect().width,
        titleBox: document.querySelector('.app-title')?.getBoundingClientRect().toJSON(),
        decoration: document.querySelector('.title-decoration')?.getBoundingClientRect().toJSON(),
        sidebarWidth: document.querySelector('.app-sidebar')?.getBoundingClientRect().width,
        entries: [...document.querySelectorAll('.app-menu .el-menu-item')].map((item) => ({
          label: item.textContent.trim(),
          hasIcon: item.querySelector('svg') !== null,
          active: item.classList.contains('is-active'),
        })),
      }
    })
    assert.equal(frame.logoAlt, 'Quorrel')
    assert.ok(frame.logoLoaded, 'the logo picture is loaded')
    assert.equal(frame.logoWidth, 99)
    assert.equal(frame.sidebarWidth, 150)
    // The decoration spans the title box, its lower edge on the outer edge of the box's bottom
    // border, which it covers.
    assert.equal(frame.titleBox.width, 149)
    assert.deepEqual(
      [frame.decoration.left, frame.decoration.width, frame.decoration.height],
      [frame.titleBox.left, frame.titleBox.width, 3],
    )
    assert.equal(frame.decoration.bottom, frame.titleBox.bottom)
    assert.deepEqual(frame.entries, [
      { label: '首页', hasIcon: true, active: true },
      { label: '批量重命名', hasIcon: true, active: false },
      { label: '关于', hasIcon: true, active: false },
    ])
  })

  test('navigates by the sidebar entries and keeps the active entry on the route', async () => {
    const { page } = app
    // Navigation happens inside the page: a full reload would lose the file list.
    await page.evaluate(() => (window.pageLoadMarker = 'still here'))
    for (const [label, path] of [
      ['批量重命名', '/batch-rename'],
      ['关于', '/about'],
      ['首页', '/'],
    ]) {
      const [entry] = await page.$$(
        `xpath/.//li[contains(@class,"el-menu-item")][normalize-space()="${label}"]`,
      )
      await entry.click()
      await waitFor(`the route ${path}`, () => new URL(page.url()).pathname === path)
      const active = await page.$eval('.app-menu .el-menu-item.is-active', (item) =>
        item.textContent.trim(),
      )
      assert.equal(active, label)
    }
    assert.equal(await page.evaluate(() => window.pageLoadMarker), 'still here')
  })

  test('reloading on /batch-rename shows the app again', async () => {
    const { page } = app
    await page.evaluate(() => window.history.pushState({}, '', '/batch-rename'))
    await page.reload({ waitUntil: 'load' })
    await page.waitForSelector('#app .app-wrapper')
    assert.equal(new URL(page.url()).pathname, '/batch-rename')
    const active = await page.$eval('.app-menu .el-menu-item.is-active', (item) =>
      item.textContent.trim(),
    )
    assert.equal(active, '批量重命名')
  })

  test('an address outside the three routes shows the frame with an empty content area', async () => {
    const { page } = app
    await page.evaluate(() => window.history.pushState({}, '', '/nowhere'))
    await page.reload({ waitUntil: 'load' })
    await page.waitForSelector('#app .app-sidebar')
    const content = await page.$eval('.app-content', (area) => area.textContent.trim())
    assert.equal(content, '')
  })
})

describe('links to the outside', () => {
  let app
  before(async () => {
    app = await startApp()
  })
  after(async () => {
    await app?.close()
  })

  test('a new-window link of the right shape goes to the system handler; others go nowhere', async () => {
    const { page } = app
    const addresses = [
      'https://example.org/quorrel/issues',
      'mailto:team@example.org',
      'file:///etc/passwd',
      'https://',
    ]
    for (const [index, href] of addresses.entries()) {
      await page.evaluate(
        (href, id) => {
          const link = document.createElement('a')
          link.id = id
          link.href = href
          link.target = '_blank'
          link.innerHTML = '<span>open</span>'
          document.body.appendChild(link)
        },
        href,
        `link-${index}`,
      )
      await page.click(`#link-${index} span`)
    }
    await waitFor('the opened addresses', () => app.openedUrls().length >= 2)
    await new Promise((done) => setTimeout(done, 500))
    assert.deepEqual(app.openedUrls(), addresses.slice(0, 2))
    assert.equal(new URL(page.url()).protocol, 'quorrel:')
    assert.equal((await app.browser.pages()).length, 1)
  })

  test('a plain link to the web does not take the window away from the program', async () => {
    const { page } = app
    await page.evaluate(() => {
      const link = document.createElement('a')
      link.id = 'plain-link'
      link.href = 'https://example.org/'
      link.textContent = 'plain'
      document.body.appendChild(link)
    })
    await page.click('#plain-link')
    await new Promise((done) => setTimeout(done, 500))
    assert.equal(new URL(page.url()).protocol, 'quorrel:')
    assert.ok(await page.$('#app .app-wrapper'))
  })
})

describe('starting without a display', () => {
  test('ends with one line on standard error and a failure status', async () => {
    const { spawnSync } = await import('node:child_process')
    const { testHost } = await import('./harness.mjs')
    const result = spawnSync(testHost, [], {
      env: { ...process.env, DISPLAY: ':999' },
      encoding: 'utf8',
    })
    assert.notEqual(result.status, 0)
    const lines = result.stderr.trim().split('\n')
    assert.match(lines.at(-1), /^quorrel: cannot start: /)
  })
})

describe('the command bridge', () => {
  let app
  before(async () => {
    app = await startApp()
  })
  after(async () => {
    await app?.close()
  })

  test('rejects an unknown command and a call without its arguments', async () => {
    assert.deepEqual(await invokeOverOwnChannel(app.page, 'read_dirs', { path: '/' }), {
      ok: false,
      value: 'command read_dirs not found',
    })
    const missing = await invokeOverOwnChannel(app.page, 'rename_file', { oldPath: '/nonexistent' })
    assert.equal(missing.ok, false)
    assert.match(missing.value, /newName/)
    assert.match(missing.value, /rename_file/)
  })
})
