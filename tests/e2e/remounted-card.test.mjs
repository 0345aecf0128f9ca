// A memory card taken out and put back in the middle of a batch: 200 files on
// a FAT image swapped in pairs, the program killed once the first pairs were
// swapped, the image unmounted and mounted again (FAT has no inode numbers of
// its own, so every file is numbered anew, and the numbers are reused), and
// the program started on the same state folder. Whatever the answer, every
// file ends under its own old or new name with its content, never under
// another file's name, and the journal is gone. fusefat stamps a file it
// renames with the time of the rename, so a moved file keeps only its size
// and content. A batch run to its end on such a card leaves every file with
// its content too: each parked file's entry is taken away from a folder that
// grew, which is where fusefat has been seen to write into another file.
import { after, afterEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, renameSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import {
  afterRenames,
  allUnder,
  census,
  isTemporary,
  journalsIn,
  LONG_WAIT_MS,
  readyToRun,
  startAgainAnswering,
  swaps,
  writeBatch,
} from './batches.mjs'
import { clickButton, waitForToast } from './page-driver.mjs'
import { makeVolume, VolumeUnavailable } from './volumes.mjs'

const scratch = mkdtempSync(join(tmpdir(), 'quorrel-card-'))

/** The files whose content is no longer the first name of any file of the batch. */
function damagedFiles(folder, { names }) {
  const known = new Set(names)
  return readdirSync(folder).filter((name) => !known.has(readFileSync(join(folder, name), 'utf8')))
}
after(() => rmSync(scratch, { recursive: true, force: true }))

let app
let volume
afterEach(async () => {
  await app?.close()
  app = undefined
  volume?.dispose()
  volume = undefined
})

// a00000.txt ⇄ b00000.txt … a00099.txt ⇄ b00099.txt
const BATCH = swaps(100, 5)

/** A new card of `kind`, or null with the test skipped where one cannot be had. */
function newCard(t, kind) {
  try {
    return makeVolume(scratch, kind)
  } catch (error) {
    if (!(error instanceof VolumeUnavailable)) throw error
    t.skip(error.message)
    return null
  }
}

// Half the files parked at once, then each pair swapped: every parked file's
// entry is taken away from a folder that grew while they were parked.
describe('a batch run to its end on a FAT card', () => {
  for (const kind of ['fusefat', 'vfat']) {
    test(`mounted through ${kind === 'vfat' ? 'the kernel' : 'FUSE'}`, async (t) => {
      volume = newCard(t, kind)
      if (!volume) return
      const folder = writeBatch(join(volume.root, 'DCIM'), BATCH)
      volume.flush()
      const stateHome = mkdtempSync(join(scratch, 'state-'))
      app = await readyToRun(folder, BATCH, stateHome)
      await clickButton(app.page, '执行')
      await waitForToast(app.page, '重命名完成', LONG_WAIT_MS)
      await app.close()
      app = undefined

      // What the card holds, not what the page cache still has.
      volume.remount()
      assert.deepEqual(damagedFiles(folder, BATCH), [], 'every file keeps its content')
      assert.deepEqual(census(folder, BATCH), allUnder('new', BATCH))
    })
  }
})

describe('a FAT card remounted after a batch was killed', () => {
  const cases = ['fusefat', 'vfat'].flatMap((kind) =>
    [
      ['还原', 'old'],
      ['完成', 'new'],
    ].map(([answer, expected]) => ({ kind, answer, expected })),
  )
  // A file parked again under another name after a clash, the record of which
  // was lost: it is found among the parked files by its size and first bytes.
  cases.push({ kind: 'fusefat', answer: '还原', expected: 'old', reparked: true })
  for (const { kind, answer, expected, reparked } of cases) {
    const how = `mounted through ${kind === 'vfat' ? 'the kernel' : 'FUSE'}`
    const title = reparked
      ? `${how}, a file parked under a name the journal does not hold, then "${answer}"`
      : `${how}, then "${answer}"`
    test(title, async (t) => {
      volume = newCard(t, kind)
      if (!volume) return
      const folder = writeBatch(join(volume.root, 'DCIM'), BATCH)
      volume.flush()
      const stateHome = mkdtempSync(join(scratch, 'state-'))
      app = await readyToRun(folder, BATCH, stateHome)

      // The first pairs swapped: a file parked, another moved on, the first brought on.
      const seen = afterRenames(folder, 110)
      await clickButton(app.page, '执行')
      await Promise.race([seen.reached, waitForToast(app.page, '重命名完成', LONG_WAIT_MS)])
      app.process.kill('SIGKILL')
      await app.exited
      seen.stop()
      await app.close()
      app = undefined

      volume.remount()
      if (reparked) {
        const parked = readdirSync(folder).find(isTemporary)
        renameSync(join(folder, parked), join(folder, '.qrffffff.tmp'))
      }
      const restarted = await startAgainAnswering({
        folder,
        batch: BATCH,
        stateHome,
        answer,
        fault: `${kind} card remounted: after the kill`,
      })
      app = restarted.app
      const { asked, after: afterAnswer } = restarted
      assert.ok(asked, 'the batch cut short is offered')
      assert.deepEqual(damagedFiles(folder, BATCH), [], 'every file keeps its content')
      assert.deepEqual(afterAnswer, allUnder(expected, BATCH))
      assert.deepEqual(journalsIn(stateHome), [])
    })
  }
})
