// A batch on an ext4 volume that loses power: the program is frozen, the
// volume shut down without writing its log (what a commit interval of five
// minutes had not written yet is gone), the program killed, the volume mounted
// again, and the program started again on the same state folder, which lives
// on another volume that kept its power, as ~/.local/state does for a memory
// card or a data disk. The census of the folder after the cut and after the
// answer is printed for each case.
import { after, afterEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import {
  afterRenames,
  allUnder,
  journalsIn,
  LONG_WAIT_MS,
  readyToRun,
  startAgainAnswering,
  renames,
  swaps,
  writeBatch,
} from './batches.mjs'
import { clickButton, waitForToast } from './page-driver.mjs'
import { makeVolume, VolumeUnavailable } from './volumes.mjs'

const scratch = mkdtempSync(join(tmpdir(), 'quorrel-power-'))
after(() => rmSync(scratch, { recursive: true, force: true }))

let app
let volume
afterEach(async () => {
  await app?.close()
  app = undefined
  volume?.dispose()
  volume = undefined
})

// `cutAt` is the share of the batch's renames seen when the power goes, or
// 'end' for the moment "重命名完成" shows; `commitAt` the share at which the
// volume writes out what it holds, as its periodic commit would, so that the
// disk has some of the batch and not the rest.
const CASES = [
  {
    title: 'right after "重命名完成" of 2,000 swaps',
    batch: swaps(1000),
    cutAt: 'end',
    answer: '完成',
    expected: 'new',
  },
  {
    title: 'in the middle of 20,000 renames',
    batch: renames(20000),
    commitAt: 0.3,
    cutAt: 0.6,
    answer: '还原',
    expected: 'old',
  },
  {
    title: 'in the middle of 2,000 swaps',
    batch: swaps(1000),
    commitAt: 0.3,
    cutAt: 0.6,
    answer: '完成',
    expected: 'new',
  },
]

describe('a power cut during a batch on an ext4 volume', () => {
  for (const { title, batch, commitAt, cutAt, answer, expected } of CASES) {
    test(`${title}, then "${answer}" if asked`, async (t) => {
      try {
        volume = makeVolume(scratch, 'ext4')
      } catch (error) {
        if (!(error instanceof VolumeUnavailable)) throw error
        t.skip(error.message)
        return
      }
      const folder = writeBatch(join(volume.root, 'photos'), batch)
      volume.flush()
      const stateHome = mkdtempSync(join(scratch, 'state-'))
      app = await readyToRun(folder, batch, stateHome)

      const commit = commitAt && afterRenames(folder, Math.ceil(batch.moves * commitAt))
      commit?.reached.then(() => volume.flush())
      const cut = cutAt === 'end' ? null : afterRenames(folder, Math.ceil(batch.moves * cutAt))
      const done = waitForToast(app.page, '重命名完成', LONG_WAIT_MS)
      await clickButton(app.page, '执行')
      await (cut ? Promise.race([cut.reached, done]) : done)
      app.process.kill('SIGSTOP')
      try {
        volume.powerCut()
      } finally {
        app.process.kill('SIGKILL')
      }
      await app.exited
      commit?.stop()
      cut?.stop()
      await app.close()
      app = undefined

      volume.remount()
      const restarted = await startAgainAnswering({
        folder,
        batch,
        stateHome,
        answer,
        fault: `power cut ${title}: after the cut`,
      })
      app = restarted.app
      const afterAnswer = restarted.after
      assert.deepEqual(afterAnswer, allUnder(expected, batch))
      assert.deepEqual(journalsIn(stateHome), [])
    })
  }
})
