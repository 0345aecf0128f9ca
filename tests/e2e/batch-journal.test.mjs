// A batch's journal across a crash: the journal commands are called over the
// page's channel, the program is killed in the middle of a batch, and the next
// start offers to restore or complete it before the page loads. Closing the
// window while a batch is journalled asks first.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, startApp, waitFor } from './harness.mjs'
import { clickAt, focusWindow, programWindow, sendKeys } from './x-input.mjs'

const PARK = '.quorrel-00000000000a.tmp'
const BEFORE = { a: 'A', b: 'B', c: 'C', x: 'X' }
const AFTER = { a: 'C', b: 'A', c: 'B', y: 'X' }
// A ring a → b → c → a, with a parked first, and x → y beside it, as the page
// plans it: one record per file, and the steps in an order they can be made in.
const FILES = [
  ['a', 'b', PARK],
  ['b', 'c', ''],
  ['c', 'a', ''],
  ['x', 'y', ''],
]
const ORDER = [0, 2, 1, 0, 3]
const TOLD = { restore: '已还原上次未完成的重命名', complete: '已完成上次未完成的重命名' }

let scratch
let stateHome

before(() => {
  scratch = mkdtempSync(join(tmpdir(), 'quorrel-journal-e2e-'))
})

after(() => rmSync(scratch, { recursive: true, force: true }))

function filesIn(folder) {
  const found = {}
  for (const name of readdirSync(folder)) found[name] = readFileSync(join(folder, name), 'utf8')
  return found
}

function journalsIn() {
  try {
    return readdirSync(join(stateHome, 'quorrel'))
  } catch {
    return []
  }
}

/**
 * The files of one test, and a state folder of its own for the programs it
 * starts (the program keeps its journals under the platform's state folder).
 */
function freshFolder(name) {
  stateHome = mkdtempSync(join(scratch, `${name}-state-`))
  const folder = mkdtempSync(join(scratch, `${name}-`))
  for (const [file, content] of Object.entries(BEFORE)) writeFileSync(join(folder, file), content)
  return folder
}

/** Calls host commands over a web channel of the test's own, one at a time. */
async function hostCaller(page) {
  await page.evaluate(
    () =>
      new Promise((ready) => {
        new window.QWebChannel(window.qt.webChannelTransport, (channel) => {
          const host = channel.objects.quorrel
          const waiting = new Map()
          let nextId = 1
          host.commandsAnswered.connect((answers) => {
            for (const [id, ok, value] of answers) waiting.get(id)?.({ ok, value })
          })
          window.__hostCall = (command, args) =>
            new Promise((resolve) => {
              const id = nextId++
              waiting.set(id, resolve)
              host.invoke([[id, command, args]])
            })
          ready()
        })
      }),
  )
  return (command, args) =>
    page.evaluate((command, args) => window.__hostCall(command, args), command, args)
}

/** The steps in the plan's order, as full paths. */
function stepsIn(folder) {
  const seen = new Set()
  return ORDER.map((file) => {
    const [oldName, newName, parked] = FILES[file]
    const first = !seen.has(file)
    seen.add(file)
    const [from, to] = !parked ? [oldName, newName] : first ? [oldName, parked] : [parked, newName]
    return { from: join(folder, from), to: join(folder, to) }
  })
}

/** Starts a batch of the plan and makes its first `made` renames, as the page does. */
async function startBatch(call, folder, made) {
  const plan = {
    kind: 'execute',
    folders: [folder],
    files: FILES.map(([oldName, newName, parked]) => [0, oldName, 0, newName, parked]),
    order: ORDER,
  }
  assert.deepEqual(await call('journal_begin', plan), { ok: true, value: null })
  for (const { from, to } of stepsIn(folder).slice(0, made)) {
    const answer = await call('move_file', { from, to })
    assert.equal(answer.ok, true, JSON.stringify(answer))
  }
}

async function crashInTheMiddle(folder) {
  const app = await startApp({ stateHome })
  try {
    const call = await hostCaller(app.page)
    // a parked, c → a made: the ring is half done.
    await startBatch(call, folder, 2)
    app.process.kill('SIGKILL')
    await app.exited
  } finally {
    await app.close()
  }
  assert.equal(journalsIn().filter((name) => name.endsWith('.journal')).length, 1)
}

describe('a batch cut short by a crash', () => {
  for (const { answer, expected, choice } of [
    { answer: '还原', expected: BEFORE, choice: 'restore' },
    { answer: '完成', expected: AFTER, choice: 'complete' },
  ]) {
    test(`"${answer}" at the next start leaves every file where it belongs`, async () => {
      const folder = freshFolder(choice)
      await crashInTheMiddle(folder)
      assert.ok(filesIn(folder)[PARK], 'a file is parked when the program dies')

      const app = await startApp({ dialogAnswers: [answer], stateHome })
      try {
        const [asked] = app.dialogLog()
        assert.equal(asked.kind, 'recovery')
        assert.match(asked.text, /共 4 个文件，已完成 1 个/)
        assert.deepEqual(filesIn(folder), expected)
        assert.deepEqual(journalsIn(), [])

        // The page asks for the report as it loads and tells the user.
        const told = `${TOLD[choice]}：${choice === 'restore' ? 2 : 3} 个文件已移动`
        await waitFor(`the message "${told}"`, () =>
          app.page.evaluate(
            (told) =>
              window.__toastLog.includes(told) ||
              [...document.querySelectorAll('.el-message')].some(
                (message) => message.textContent.trim() === told,
              ),
            told,
          ),
        )
        const call = await hostCaller(app.page)
        assert.deepEqual(await call('journal_recovery_report', {}), { ok: true, value: null })
      } finally {
        await app.close()
      }
    })
  }

  test('"稍后" keeps the journal, and the start after offers it again', async () => {
    const folder = freshFolder('later')
    await crashInTheMiddle(folder)
    const cut = filesIn(folder)

    for (const answer of ['稍后', '还原']) {
      const app = await startApp({ dialogAnswers: [answer], stateHome })
      try {
        assert.equal(app.dialogLog()[0]?.kind, 'recovery')
      } finally {
        await app.close()
      }
      if (answer === '稍后') {
        assert.deepEqual(filesIn(folder), cut)
        assert.equal(journalsIn().length, 1)
      }
    }
    assert.deepEqual(filesIn(folder), BEFORE)
    assert.deepEqual(journalsIn(), [])
  })
})

describe('quitting during a batch', () => {
  test('asks first, and once confirmed leaves the journal for the next start', async () => {
    const folder = freshFolder('quit')
    const app = await startApp({ dialogAnswers: ['取消', '确定'], stateHome })
    try {
      const call = await hostCaller(app.page)
      await startBatch(call, folder, 1)
      const win = await programWindow()
      const quit = () => {
        focusWindow(win)
        clickAt({ x: win.x + 25, y: win.y + 10 }) // the "Quorrel" menu
      }
      quit()
      await sleep(500)
      sendKeys('Up', 'Return') // the last item: Quit
      await waitFor('the question', () => app.dialogLog().length === 1)
      assert.deepEqual(app.dialogLog()[0], {
        kind: 'quit',
        text: '重命名尚未完成，确定要退出吗？',
      })
      await sleep(500)
      assert.equal(app.process.exitCode, null, 'cancelled: the program goes on')

      quit()
      await sleep(500)
      sendKeys('Up', 'Return')
      const { code, signal } = await app.exited
      assert.deepEqual({ code, signal }, { code: 0, signal: null })
    } finally {
      await app.close()
    }
    assert.equal(journalsIn().length, 1)

    const next = await startApp({ dialogAnswers: ['还原'], stateHome })
    await next.close()
    assert.deepEqual(filesIn(folder), BEFORE)
    assert.deepEqual(journalsIn(), [])
  })
})
