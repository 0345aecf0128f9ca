// Batches of test files, each holding its first name, the script rules that
// rename them, and a census of where every file went: under its old name, its
// new name, a temporary name, another file's name, or nowhere.
import { mkdirSync, readdirSync, readFileSync, watch, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { startApp } from './harness.mjs'
import { importFolder, openBatchPage, useScript } from './page-driver.mjs'

export const LONG_WAIT_MS = 240000

const numbered = (count, name) => Array.from({ length: count }, (_, i) => name(i))

/** `count` files f0.txt … each renamed to nf0.txt …: one move each. */
export const renames = (count) => ({
  names: numbered(count, (i) => `f${i}.txt`),
  renamed: (name) => `n${name}`,
  moves: count,
  script: "function rename() { return 'n' + nameWithoutExt }",
})

/** 1.txt … `count`.txt, each taking the next number: every target is another file's name. */
export const shift = (count) => ({
  names: numbered(count, (i) => `${i + 1}.txt`),
  renamed: (name) => `${Number.parseInt(name, 10) + 1}.txt`,
  moves: count,
  script: 'function rename() { return String(Number(nameWithoutExt) + 1) }',
})

/** a0.txt ⇄ b0.txt, … `pairs` pairs, their numbers `width` digits wide. */
export const swaps = (pairs, width = 0) => ({
  names: numbered(2 * pairs, (i) => {
    const number = String(Math.floor(i / 2)).padStart(width, '0')
    return `${i % 2 === 0 ? 'a' : 'b'}${number}.txt`
  }),
  renamed: (name) => (name.startsWith('a') ? 'b' : 'a') + name.slice(1),
  // Each swap parks one file, moves the other and brings the first on.
  moves: 3 * pairs,
  script:
    "function rename() { return (nameWithoutExt[0] === 'a' ? 'b' : 'a') + nameWithoutExt.slice(1) }",
})

export function writeBatch(folder, { names }) {
  mkdirSync(folder, { recursive: true })
  for (const name of names) writeFileSync(join(folder, name), name)
  return folder
}

/** A name the program parks a file under. */
export const isTemporary = (name) => /^\.qr[0-9a-f]{6}\.tmp$/.test(name)

/**
 * How the folder's files stand. `elsewhere` counts files under a name that is
 * neither their old nor their new one: under a name of another file's.
 */
export function census(folder, { names, renamed }) {
  const counts = { old: 0, new: 0, temporary: 0, elsewhere: 0 }
  for (const name of readdirSync(folder)) {
    const first = readFileSync(join(folder, name), 'utf8')
    if (name === first) counts.old++
    else if (name === renamed(first)) counts.new++
    else if (isTemporary(name)) counts.temporary++
    else counts.elsewhere++
  }
  counts.missing = names.length - (counts.old + counts.new + counts.temporary + counts.elsewhere)
  return counts
}

/** Every file under its old name (`old`) or its new one (`new`), and nothing else. */
export const allUnder = (state, { names }) => ({
  old: state === 'old' ? names.length : 0,
  new: state === 'new' ? names.length : 0,
  temporary: 0,
  elsewhere: 0,
  missing: 0,
})

export const censusText = (counts) =>
  Object.entries(counts)
    .map(([state, count]) => `${state} ${count}`)
    .join(', ')

/**
 * Resolves once the folder has seen `count` renames: the kernel tells of each
 * name that goes and each that comes, as it happens, so a fault comes while
 * the batch is in flight even when it takes a second.
 */
export function afterRenames(folder, count) {
  let seen = 0
  let watcher
  const reached = new Promise((resolve) => {
    watcher = watch(folder, (event) => {
      if (event === 'rename' && ++seen >= 2 * count) resolve()
    })
  })
  return { reached, stop: () => watcher.close() }
}

/** The journals the program keeps under this state folder. */
export function journalsIn(stateHome) {
  try {
    return readdirSync(join(stateHome, 'quorrel'))
  } catch {
    return []
  }
}

/** The program, started on `stateHome`, with the batch's folder imported and its script typed in. */
export async function readyToRun(folder, batch, stateHome) {
  const app = await startApp({ dialogAnswers: [[folder]], stateHome })
  try {
    await openBatchPage(app.page)
    await importFolder(app.page, batch.names.length, LONG_WAIT_MS)
    await useScript(app.page, batch.script)
    return app
  } catch (error) {
    await app.close()
    throw error
  }
}

/** The recovery questions the program asked as it started. */
export const recoveryQuestions = (app) =>
  app.dialogLog().filter((entry) => entry.kind === 'recovery')

/**
 * Starts the program again on `stateHome` after a fault, with `answer` to a
 * recovery question, and prints how the folder stood before and after: the
 * program, whether it asked, and the census after.
 */
export async function startAgainAnswering({ folder, batch, stateHome, answer, fault }) {
  const before = census(folder, batch)
  const app = await startApp({ dialogAnswers: [answer], stateHome })
  const questions = recoveryQuestions(app)
  const asked = questions.length > 0
  console.log(`  asked: ${questions[0]?.text.split('\n')[0] ?? '-'}`)
  const after = census(folder, batch)
  console.log(
    `${fault}: ${censusText(before)}; ` +
      `${asked ? `asked, after "${answer}"` : 'not asked, at the next start'} ${censusText(after)}`,
  )
  return { app, asked, after }
}
