// Names that are not UTF-8 (GBK, Latin-1) beside a real U+FFFD name: each is
// listed as a file of its own and renamed, and undone, under its own bytes.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { clickButton, startWithFolder, useScript, waitForToast } from './page-driver.mjs'
import { sleep } from './harness.mjs'

const NAMES = [
  Buffer.from([0xb2, 0xe2, 0xca, 0xd4, 0x2e, 0x74, 0x78, 0x74]), // 测试.txt in GBK
  Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x2e, 0x74, 0x78, 0x74]), // café.txt in Latin-1
  Buffer.from('caf\uFFFD.txt'), // a real U+FFFD, the Latin-1 name's look-alike
  Buffer.from('plain.txt'),
]

const hex = (bytes) => Buffer.from(bytes).toString('hex')
const inFolder = (folder, name) => Buffer.concat([Buffer.from(`${folder}/`), name])

/** Each file's name's bytes as hex, mapped to its content (the hex of the name it was made with). */
function contents(folder) {
  const found = {}
  for (const name of readdirSync(folder, { encoding: 'buffer' })) {
    found[hex(name)] = readFileSync(inFolder(folder, name), 'utf8')
  }
  return found
}

describe('names that are not UTF-8', () => {
  let app
  let folder

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'quorrel-bytes-'))
    for (const name of NAMES) writeFileSync(inFolder(folder, name), hex(name))
    app = await startWithFolder(folder, NAMES.length)
  })

  after(async () => {
    await app?.close()
    if (folder) rmSync(folder, { recursive: true, force: true })
  })

  test('are renamed under their own bytes and undone to them', async () => {
    const { page } = app
    const original = contents(folder)
    assert.deepEqual(Object.keys(original).sort(), NAMES.map(hex).sort())

    await useScript(page, "function rename() { return 'x_' + nameWithoutExt }")
    await clickButton(page, '执行')
    await waitForToast(page, '重命名完成')
    const renamed = contents(folder)
    const expected = Object.fromEntries(
      NAMES.map((name) => [hex(Buffer.concat([Buffer.from('x_'), name])), hex(name)]),
    )
    assert.deepEqual(renamed, expected)

    await sleep(1600) // the panel of the run fades first
    await clickButton(page, '撤销')
    await waitForToast(page, '撤销成功')
    assert.deepEqual(contents(folder), original)
  })
})
