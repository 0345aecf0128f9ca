// Starts the test host (the real program with scripted dialogs and links) on
// the current X display and connects puppeteer to its page over the DevTools
// protocol.
import { spawn, execFileSync } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import puppeteer from 'puppeteer-core'

export const repositoryRoot = resolve(import.meta.dirname, '../..')
export const testHost = join(repositoryRoot, 'build/quorrel-test-host')

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer()
    server.on('error', fail)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => done(port))
    })
  })
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms))
/** How long a program asked to end (SIGTERM) may take before it is killed and its test fails. */
const QUIT_WAIT_MS = 30000

async function waitFor(what, probe, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    try {
      const value = await probe()
      if (value) return value
    } catch (error) {
      // Not there yet, unless the probe knows it never will be.
      if (error?.waitedInVain) throw error
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await sleep(100)
  }
}

function readLines(file) {
  if (!existsSync(file)) return []
  return readFileSync(file, 'utf8').split('\n').filter(Boolean)
}

/**
 * Keeps the text of every toast message as it appears, in the page's
 * `__toastLog`. A message stays 3000 ms, and a page busy with a large list
 * may be too busy to answer a test's question for longer than that.
 */
function logToasts() {
  if (window.__toastLog) return
  window.__toastLog = []
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node.nodeType === 1 && node.classList.contains('el-message')) {
          window.__toastLog.push(node.textContent.trim())
        }
      }
    }
  }).observe(document.documentElement, { childList: true, subtree: true })
}

/**
 * Starts the program. `dialogAnswers` answers the native dialogs in order:
 * null for a cancelled dialog, or an array of full paths. The program keeps
 * its batch journals under `stateHome` (XDG_STATE_HOME), by default a folder
 * of this start alone, so that a batch cut short by one test is not offered
 * for recovery to the next. `env` adds to the environment the program starts with (an input
 * method's bus and module, say).
 */
export async function startApp({
  dialogAnswers = [],
  binary = testHost,
  stateHome,
  env = {},
} = {}) {
  if (!process.env.DISPLAY) throw new Error('end-to-end tests need an X display (DISPLAY)')
  const scratch = mkdtempSync(join(tmpdir(), 'quorrel-e2e-'))
  const answersFile = join(scratch, 'answers.json')
  const dialogLogFile = join(scratch, 'dialogs.log')
  const openedUrlsFile = join(scratch, 'urls.log')
  writeFileSync(answersFile, JSON.stringify(dialogAnswers))
  const port = await freePort()

  const child = spawn(binary, [], {
    env: {
      ...process.env,
      QTWEBENGINE_REMOTE_DEBUGGING: String(port),
      QUORREL_TEST_DIALOG_ANSWERS: answersFile,
      QUORREL_TEST_DIALOG_LOG: dialogLogFile,
      QUORREL_TEST_OPENED_URLS: openedUrlsFile,
      XDG_STATE_HOME: stateHome ?? join(scratch, 'state'),
      ...env,
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  })
  let stderr = ''
  child.stderr.on('data', (chunk) => (stderr += chunk))
  const exited = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })))

  let browser
  try {
    browser = await waitFor('the DevTools endpoint', () =>
      puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null }),
    )
    const page = await waitFor('the program page', async () => {
      const pages = await browser.pages()
      return pages.find((candidate) => candidate.url().startsWith('quorrel://'))
    })
    await page.waitForSelector('#app .app-wrapper', { timeout: 30000 })
    await page.evaluateOnNewDocument(logToasts)
    await page.evaluate(logToasts)

    return {
      page,
      browser,
      process: child,
      exited,
      stderr: () => stderr,
      setDialogAnswers: (answers) => writeFileSync(answersFile, JSON.stringify(answers)),
      dialogLog: () => readLines(dialogLogFile).map((line) => JSON.parse(line)),
      openedUrls: () => readLines(openedUrlsFile),
      async close() {
        await browser.disconnect().catch(() => {})
        if (child.exitCode === null) child.kill('SIGTERM')
        // A program that does not end is a failure of its test, not a run that never ends.
        let timer
        const ended = await Promise.race([
          exited,
          new Promise((done) => (timer = setTimeout(() => done(null), QUIT_WAIT_MS))),
        ])
        clearTimeout(timer)
        if (ended === null) child.kill('SIGKILL')
        await exited
        rmSync(scratch, { recursive: true, force: true })
        if (ended === null) {
          throw new Error(
            `the program did not end within ${QUIT_WAIT_MS / 1000} s of SIGTERM\n${stderr.slice(-2000)}`,
          )
        }
      },
    }
  } catch (error) {
    if (browser) await browser.disconnect().catch(() => {})
    child.kill('SIGKILL')
    rmSync(scratch, { recursive: true, force: true })
    throw new Error(`${error.message}\n${stderr.slice(-2000)}`, { cause: error })
  }
}

/**
 * Calls a host command from inside the page over a web channel of its own.
 * The new channel takes over the page's transport, so the page's own channel
 * stops hearing the host: use a program started for this alone.
 */
export function invokeOverOwnChannel(page, command, args) {
  return page.evaluate(
    (command, args) =>
      new Promise((resolve) => {
        new window.QWebChannel(window.qt.webChannelTransport, (channel) => {
          const host = channel.objects.quorrel
          const id = 1 + Math.floor(Math.random() * 1e9)
          host.commandsAnswered.connect((answers) => {
            const answer = answers.find(([answerId]) => answerId === id)
            if (answer) resolve({ ok: answer[1], value: answer[2] })
          })
          host.answersReady.connect(() => {
            const request = new XMLHttpRequest()
            request.open('GET', `/bridge/answers?ack=0&read=${Date.now()}`)
            request.onload = () => {
              const line = request.responseText
                .split('\n')
                .find((answer) => answer.startsWith(`${id} `))
              if (!line) return
              const [, flag] = line.split(' ', 2)
              const json = line.slice(`${id} ${flag} `.length)
              resolve({ ok: flag === '1', value: JSON.parse(json) })
            }
            request.send()
          })
          host.invoke([[id, command, args]])
        })
      }),
    command,
    args,
  )
}

/** The X window of the program: its title and inner size, as xwininfo reports. */
export function windowGeometry(title) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' })
  const line = tree.split('\n').find((row) => row.includes(`"${title}": ("`))
  if (!line) return null
  const match = line.match(/(\d+)x(\d+)\+/)
  return match ? { width: Number(match[1]), height: Number(match[2]) } : null
}

export { sleep, waitFor }
