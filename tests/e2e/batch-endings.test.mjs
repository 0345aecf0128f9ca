// How a batch's journal ends: a batch killed just after its last rename and
// an undo that finished as the program quit leave nothing to offer; a batch
// whose folder another program moved away leaves every parked file named or
// journaled and offered; a journal answered "放弃" brings the parked files
// back to their old names and leaves the rest as it is.
import { after, afterEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, renameSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import {
  afterRenames,
  allUnder,
  census,
  censusText,
  isTemporary,
  journalsIn,
  LONG_WAIT_MS,
  readyToRun,
  recoveryQuestions,
  renames,
  swaps,
  writeBatch,
} from './batches.mjs'
import { startApp } from './harness.mjs'
import { clickButton, waitForToast, waitForToastStarting } from './page-driver.mjs'
import { programWindow, quitThroughMenu } from './x-input.mjs'

const scratch = mkdtempSync(join(tmpdir(), 'quorrel-endings-'))
after(() => rmSync(scratch, { recursive: true, force: true }))

let app
afterEach(async () => {
  await app?.close()
  app = undefined
})

function freshBatch(name, batch) {
  const folder = writeBatch(join(scratch, name), batch)
  return { folder, stateHome: mkdtempSync(join(scratch, `${name}-state-`)) }
}

/** Every file's content by its name. */
function contents(folder) {
  const found = new Map()
  for (const name of readdirSync(folder)) found.set(name, readFileSync(join(folder, name), 'utf8'))
  return found
}

/** Kills the program once the folder has seen `count` renames (or the batch ended), and waits for it to go. */
async function killAfter(folder, count) {
  const seen = afterRenames(folder, count)
  await clickButton(app.page, '执行')
  await Promise.race([seen.reached, waitForToast(app.page, '重命名完成', LONG_WAIT_MS)])
  app.process.kill('SIGKILL')
  await app.exited
  seen.stop()
  await app.close()
  app = undefined
}

/** Quits through the menu, answering "确定" if the program asks, and waits for it to go. */
async function quit() {
  app.setDialogAnswers([null, '确定'])
  await quitThroughMenu(await programWindow())
  const { code, signal } = await app.exited
  assert.deepEqual({ code, signal }, { code: 0, signal: null })
  const askedToQuit = app.dialogLog().some((entry) => entry.kind === 'quit')
  await app.close()
  app = undefined
  return askedToQuit
}

describe('the end of a batch', () => {
  test('killed just after its last rename: nothing is offered at the next start', async () => {
    const batch = renames(5000)
    const { folder, stateHome } = freshBatch('last-rename', batch)
    app = await readyToRun(folder, batch, stateHome)
    await killAfter(folder, batch.moves)
    const journalLeft = journalsIn(stateHome).length > 0
    const atKill = census(folder, batch)

    app = await startApp({ dialogAnswers: ['还原'], stateHome })
    console.log(
      `killed after the last rename (journal ${journalLeft ? 'left' : 'already gone'}): ` +
        `${censusText(atKill)}; at the next start ${censusText(census(folder, batch))}`,
    )
    assert.deepEqual(recoveryQuestions(app), [])
    assert.deepEqual(census(folder, batch), allUnder('new', batch))
    assert.deepEqual(journalsIn(stateHome), [])
  })

  test('quit during an undo that then finished: nothing is offered, or the offer undoes no more than the undo did', async () => {
    const batch = renames(20000)
    const { folder, stateHome } = freshBatch('undo-quit', batch)
    app = await readyToRun(folder, batch, stateHome)
    await clickButton(app.page, '执行')
    await waitForToast(app.page, '重命名完成', LONG_WAIT_MS)

    // The window is closed as soon as the undo has begun on the disk.
    const seen = afterRenames(folder, 1)
    await clickButton(app.page, '撤销')
    await Promise.race([seen.reached, waitForToast(app.page, '撤销成功', LONG_WAIT_MS)])
    seen.stop()
    const askedToQuit = await quit()
    const atQuit = census(folder, batch)

    // Were the undo offered, "还原" would bring back the names it had undone.
    app = await startApp({ dialogAnswers: ['还原'], stateHome })
    const asked = recoveryQuestions(app).length > 0
    const atStart = census(folder, batch)
    console.log(
      `quit during an undo (${askedToQuit ? 'asked' : 'not asked'} to quit): ${censusText(atQuit)}; ` +
        `${asked ? 'offered, after "还原"' : 'not offered'} ${censusText(atStart)}`,
    )
    if (atQuit.old === batch.names.length) assert.equal(asked, false, 'a finished undo is offered')
    assert.deepEqual(atStart, allUnder(asked ? 'new' : 'old', batch))
    assert.deepEqual(journalsIn(stateHome), [])
  })

  test('its folder moved away by another program: every parked file is named or offered', async () => {
    const batch = swaps(1500)
    const { folder, stateHome } = freshBatch('moved-away', batch)
    const movedTo = `${folder}-moved`
    app = await readyToRun(folder, batch, stateHome)

    const seen = afterRenames(folder, 300)
    await clickButton(app.page, '执行')
    await seen.reached
    renameSync(folder, movedTo)
    seen.stop()
    const warning = await waitForToastStarting(app.page, '以下文件重命名失败', LONG_WAIT_MS)
    const parked = readdirSync(movedTo).filter(isTemporary)
    const unnamed = parked.filter((name) => !warning.includes(name))
    await quit()

    // The user puts the folder back and starts the program again.
    renameSync(movedTo, folder)
    app = await startApp({ dialogAnswers: ['还原'], stateHome })
    const asked = recoveryQuestions(app).length > 0
    const atStart = census(folder, batch)
    console.log(
      `folder moved away: ${parked.length} parked, ${unnamed.length} of them not named in the warning; ` +
        `${asked ? 'offered, after "还原"' : 'not offered'} ${censusText(atStart)}`,
    )
    assert.ok(
      unnamed.length === 0 || asked,
      `${unnamed.length} parked files are neither named nor offered: ${unnamed.slice(0, 5)}`,
    )
    if (asked) {
      assert.deepEqual(atStart, allUnder('old', batch))
      assert.deepEqual(journalsIn(stateHome), [])
    }
  })

  test('a journal left by a killed batch, answered "放弃": parked files back under their old names, the rest as it was', async () => {
    const batch = swaps(1000)
    const { folder, stateHome } = freshBatch('let-go', batch)
    app = await readyToRun(folder, batch, stateHome)
    await killAfter(folder, batch.moves / 2)
    const atKill = contents(folder)
    const atKillCounts = census(folder, batch)

    app = await startApp({ dialogAnswers: ['放弃'], stateHome })
    const asked = recoveryQuestions(app).length > 0
    const atStart = contents(folder)
    const counts = census(folder, batch)
    console.log(
      `a killed batch let go: ${censusText(atKillCounts)}; ` +
        `${asked ? 'offered, after "放弃"' : 'not offered'} ${censusText(counts)}`,
    )
    assert.ok(asked, 'the batch cut short is offered')
    assert.equal(counts.missing + counts.elsewhere, 0, censusText(counts))
    for (const [name, content] of atKill) {
      if (!isTemporary(name)) assert.equal(atStart.get(name), content, `${name} was left as it was`)
    }
    // A parked file stays parked only where its old name is another file's now,
    // and then the journal stays too.
    for (const [name, content] of atStart) {
      if (isTemporary(name)) assert.ok(atStart.has(content), `${content} stays parked as ${name}`)
    }
    assert.equal(journalsIn(stateHome).length > 0, counts.temporary > 0)
  })
})
