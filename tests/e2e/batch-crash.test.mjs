// The program killed in the middle of a real batch, started through the
// window, and started again: the journal it left is offered, and "还原" brings
// every file back under its old name with its content, "完成" brings every file
// to its new name. Each file's content is its first name, so where every file
// went can be read off the disk.
import { after, afterEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import {
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  watch,
  writeFileSync,
} from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, startApp } from './harness.mjs'
import { clickButton, openBatchPage, useScript, waitForToast } from './page-driver.mjs'

const LONG_WAIT_MS = 240000

const scratch = mkdtempSync(join(tmpdir(), 'quorrel-crash-'))
after(() => rmSync(scratch, { recursive: true, force: true }))

const numbered = (count, name) => Array.from({ length: count }, (_, i) => name(i))

const BATCHES = {
  '20,000 renames': {
    names: numbered(20000, (i) => `f${i}.txt`),
    renamed: (name) => `n${name}`,
    moves: 20000,
    script: "function rename() { return 'n' + nameWithoutExt }",
  },
  'a shift of 2,000': {
    names: numbered(2000, (i) => `${i + 1}.txt`),
    renamed: (name) => `${Number.parseInt(name, 10) + 1}.txt`,
    moves: 2000,
    script: 'function rename() { return String(Number(nameWithoutExt) + 1) }',
  },
  '1,000 swaps': {
    names: numbered(2000, (i) => `${i % 2 === 0 ? 'a' : 'b'}${Math.floor(i / 2)}.txt`),
    renamed: (name) => (name.startsWith('a') ? 'b' : 'a') + name.slice(1),
    // Each swap parks one file, moves the other and brings the first on.
    moves: 3000,
    script:
      "function rename() { return (nameWithoutExt[0] === 'a' ? 'b' : 'a') + nameWithoutExt.slice(1) }",
  },
}

/** How the folder's files stand: under their old name, their new name, a temporary name, or lost. */
function census(folder, { names, renamed }) {
  const counts = { old: 0, new: 0, temporary: 0, elsewhere: 0 }
  for (const name of readdirSync(folder)) {
    const first = readFileSync(join(folder, name), 'utf8')
    if (name === first) counts.old++
    else if (name === renamed(first)) counts.new++
    else if (name.startsWith('.quorrel-')) counts.temporary++
    else counts.elsewhere++
  }
  counts.missing = names.length - (counts.old + counts.new + counts.temporary + counts.elsewhere)
  return counts
}

/**
 * Resolves once the folder has seen `count` renames: the kernel tells of each
 * name that goes and each that comes, as it happens, so the kill comes while
 * the batch is in flight even when it takes a second.
 */
function afterRenames(folder, count) {
  let seen = 0
  let watcher
  const reached = new Promise((resolve) => {
    watcher = watch(folder, (event) => {
      if (event === 'rename' && ++seen >= 2 * count) resolve()
    })
  })
  return { reached, stop: () => watcher.close() }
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
      mkdirSync(folder)
      for (const name of batch.names) writeFileSync(join(folder, name), name)

      app = await startApp({ dialogAnswers: [[folder]], stateHome })
      const { page } = app
      await openBatchPage(page)
      await clickButton(page, '选择文件夹')
      await waitForToast(page, `成功导入 ${batch.names.length} 个文件`, LONG_WAIT_MS)
      await useScript(page, batch.script)
      await sleep(500)

      // The kill comes once the disk has seen the share of the batch's renames.
      const renames = afterRenames(folder, Math.ceil(batch.moves * share))
      await clickButton(page, '执行')
      // A batch that ends first (or a kernel queue that overflows) must not hang the test.
      await Promise.race([renames.reached, waitForToast(page, '重命名完成', LONG_WAIT_MS)])
      app.process.kill('SIGKILL')
      renames.stop()
      await app.exited
      const killed = census(folder, batch)
      await app.close()
      app = undefined

      app = await startApp({ dialogAnswers: [answer], stateHome })
      const recovered = census(folder, batch)
      console.log(
        `${kind}, killed at ${share * 100} %: ${JSON.stringify(killed)}; after "${answer}": ${JSON.stringify(recovered)}`,
      )
      const offered = app.dialogLog().filter((entry) => entry.kind === 'recovery')
      if (killed.new === batch.names.length && killed.temporary === 0) {
        // The batch ended before the kill: there is nothing to recover.
        assert.deepEqual(offered, [])
        return
      }
      assert.equal(offered.length, 1)
      const everyFile = batch.names.length
      assert.deepEqual(
        recovered,
        answer === '还原'
          ? { old: everyFile, new: 0, temporary: 0, elsewhere: 0, missing: 0 }
          : { old: 0, new: everyFile, temporary: 0, elsewhere: 0, missing: 0 },
      )
      assert.deepEqual(readdirSync(join(stateHome, 'quorrel')), [])
    })
  }
})
