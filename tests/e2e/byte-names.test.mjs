// Names that are not UTF-8 (GBK, Latin-1) beside a real U+FFFD name: each is
// listed as a file of its own and renamed, and undone, under its own bytes.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { clickButton, startWithFolder, useScript, waitForToast } from './page-driver.mjs'
import { sleep, startApp } from './harness.mjs'

const NAMES = [
  Buffer.from([0xb2, 0xe2, 0xca, 0xd4, 0x2e, 0x74, 0x78, 0x74]), // 测试.txt in GBK
  Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x2e, 0x74, 0x78, 0x74]), // café.txt in Latin-1
  Buffer.from('caf\uFFFD.txt'), // a real U+FFFD, the Latin-1 name's look-alike
  Buffer.from('plain.txt'),
]

const hex = (bytes) => Buffer.from(bytes).toString('hex')
const inFolder = (folder, name) => Buffer.concat([Buffer.from(folder), Buffer.from('/'), name])

/**
 * A folder named "é" in Latin-1 below a fresh one, holding the four files: its
 * bytes for the test, and the text the page and the dialogs know it by.
 */
function latinFolder() {
  const root = mkdtempSync(join(tmpdir(), 'quorrel-bytes-'))
  const bytes = inFolder(root, Buffer.from([0xe9]))
  mkdirSync(bytes)
  for (const name of NAMES) writeFileSync(inFolder(bytes, name), hex(name))
  return { root, bytes, text: `${root}/\udce9` }
}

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
  let root
  let folder

  before(async () => {
    let text
    ;({ root, bytes: folder, text } = latinFolder())
    // The scripted dialog answers the folder by its text, as a dialog would.
    app = await startWithFolder(text, NAMES.length)
  })

  after(async () => {
    await app?.close()
    if (root) rmSync(root, { recursive: true, force: true })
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

/**
 * Calls host commands over a web channel of the page's own and answers each
 * call's outcome as JSON text: JSON.stringify writes a lone surrogate as its
 * escape, so the answer leaves the page as it arrived there.
 */
function callsOverOwnChannel(page, calls) {
  return page.evaluate(
    (calls) =>
      new Promise((resolve) => {
        new window.QWebChannel(window.qt.webChannelTransport, (channel) => {
          const host = channel.objects.quorrel
          const outcomes = new Map()
          const settle = (id, ok, value) => {
            outcomes.set(id, { ok, value })
            if (outcomes.size === calls.length) {
              resolve(JSON.stringify(calls.map((_, i) => outcomes.get(i + 1))))
            }
          }
          host.commandsAnswered.connect((answers) => {
            for (const [id, ok, value] of answers) settle(id, ok, value)
          })
          host.answersReady.connect(() => {
            const request = new XMLHttpRequest()
            request.open('GET', `/bridge/answers?ack=0&read=${Date.now()}`)
            request.onload = () => {
              for (const line of request.responseText.split('\n').slice(1)) {
                if (!line) continue
                const [id, flag] = line.split(' ', 2)
                if (!outcomes.has(Number(id)))
                  settle(Number(id), flag === '1', JSON.parse(line.slice(`${id} ${flag} `.length)))
              }
            }
            request.send()
          })
          host.invoke(calls.map(([command, args], i) => [i + 1, command, args]))
        })
      }),
    calls,
  )
}

describe('the bridge between page and host', () => {
  let app
  let root
  let folder

  before(async () => {
    ;({ root, text: folder } = latinFolder())
    app = await startApp()
  })

  after(async () => {
    await app?.close()
    if (root) rmSync(root, { recursive: true, force: true })
  })

  test('carries lone surrogates both ways and refuses a path that names no bytes', async () => {
    // The page's strings stay in the page: the calls are made there, by code
    // units, and the answers come back as escaped JSON text.
    const calls = [
      ['read_dir', { path: folder }],
      ['get_file_metadata', { path: `${folder}/caf\udce9.txt` }],
      ['rename_file', { oldPath: `${folder}/gone\udcff`, newName: 'x' }],
      ['rename_file', { oldPath: `${folder}/plain.txt`, newName: 'half \ud83d.txt' }],
    ]
    const [listing, metadata, gone, unencodable] = JSON.parse(
      await callsOverOwnChannel(app.page, calls),
    )
    assert.ok(listing.ok, JSON.stringify(listing))
    assert.deepEqual(listing.value.files.map((file) => file.name).sort(), [
      'caf\udce9.txt',
      'caf\uFFFD.txt',
      'plain.txt',
      '\udcb2\udce2\udcca\udcd4.txt',
    ])
    assert.ok(listing.value.files.every((file) => file.path === folder))
    assert.deepEqual(metadata, {
      ok: true,
      value: { size: 16, modified_at: metadata.value.modified_at },
    })
    assert.deepEqual(gone, { ok: false, value: `源文件不存在: ${folder}/gone\udcff` })
    assert.equal(unencodable.ok, false)
    assert.match(unencodable.value, /路径含有无法写成文件名的字符 U\+D83D/)
    assert.ok(readdirSync(inFolder(Buffer.from(root), Buffer.from([0xe9]))).includes('plain.txt'))
  })
})
