// The program killed in the middle of a real batch, started through the
// window, and started again: the journal it left is offered, and "还原" brings
// every file back under its old name with its content, "完成" brings every file
// to its new name. Each file's content is its first name, so where every file
// went can be read off the disk.
import { after, afterEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import {
  afterRenames,
  allUnder,
  census,
  LONG_WAIT_MS,
  readyToRun,
  recoveryQuestions,
  renames,
  shift,
  swaps,
  writeBatch,
} from './batches.mjs'
import { startApp } from './harness.mjs'
import { clickButton, waitForToast } from './page-driver.mjs'

const scratch = mkdtempSync(join(tmpdir(), 'quorrel-crash-'))
after(() => rmSync(scratch, { recursive: true, force: true }))

const BATCHES = {
  '20,000 renames': renames(20000),
  'a shift of 2,000': shift(2000),
  '1,000 swaps': swaps(1000),
}

let app
afterEach(async () => {
  await app?.close()
  app = undefined
})

describe('a batch killed in flight, recovered at the next start', () => {
  // Early, midway and late in each kind of batch, with both answers given for each kind.
  const answers = ['还原', '完成']
  const cases = Object.keys(BATCHES).flatMap((kind, k) =>
    [0.1, 0.5, 0.9].map((share, s) => [kind, share, answers[(k + s) % 2]]),
  )
  for (const [kind, share, answer] of cases) {
    test(`${kind}, killed at ${share * 100} %, then "${answer}"`, async () => {
      const batch = BATCHES[kind]
      const folder = join(scratch, `${kind}-${share}`.replace(/[^\w]/g, '_'))
      const stateHome = mkdtempSync(join(scratch, 'state-'))
      writeBatch(folder, batch)
      app = await readyToRun(folder, batch, stateHome)
      const { page } = app

      // The kill comes once the disk has seen the share of the batch's renames.
      const seen = afterRenames(folder, Math.ceil(batch.moves * share))
      await clickButton(page, '执行')
      // A batch that ends first (or a kernel queue that overflows) must not hang the test.
      await Promise.race([seen.reached, waitForToast(page, '重命名完成', LONG_WAIT_MS)])
      app.process.kill('SIGKILL')
      seen.stop()
      await app.exited
      const killed = census(folder, batch)
      await app.close()
      app = undefined

      app = await startApp({ dialogAnswers: [answer], stateHome })
      const recovered = census(folder, batch)
      console.log(
        `${kind}, killed at ${share * 100} %: ${JSON.stringify(killed)}; after "${answer}": ${JSON.stringify(recovered)}`,
      )
      const offered = recoveryQuestions(app)
      if (killed.new === batch.names.length && killed.temporary === 0) {
        // The batch ended before the kill: there is nothing to recover.
        assert.deepEqual(offered, [])
        return
      }
      assert.equal(offered.length, 1)
      assert.deepEqual(recovered, allUnder(answer === '还原' ? 'old' : 'new', batch))
      assert.deepEqual(readdirSync(join(stateHome, 'quorrel')), [])
    })
  }
})
