// Runs the end-to-end tests one file at a time (each starts the program),
// on the current X display or, when there is none, on a virtual one (Xvfb)
// started for the run. Needs the built program: `scripts/test` builds it.
import { spawn, spawnSync } from 'node:child_process'
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { repositoryRoot, testHost } from './harness.mjs'

const sleep = (ms) => new Promise((done) => setTimeout(done, ms))

async function startVirtualDisplay() {
  for (let number = 90; number <= 140; number++) {
    if (existsSync(`/tmp/.X11-unix/X${number}`) || existsSync(`/tmp/.X${number}-lock`)) continue
    const server = spawn(
      'Xvfb',
      [`:${number}`, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
      {
        stdio: 'ignore',
      },
    )
    for (let i = 0; i < 50 && !existsSync(`/tmp/.X11-unix/X${number}`); i++) await sleep(100)
    return { display: `:${number}`, server }
  }
  throw new Error('no free display number for Xvfb')
}

if (!existsSync(testHost)) {
  console.error(`${testHost} is missing: build the program first (scripts/test builds it)`)
  process.exit(1)
}

let virtual
if (!process.env.DISPLAY) {
  virtual = await startVirtualDisplay()
  process.env.DISPLAY = virtual.display
}
const result = spawnSync(
  process.execPath,
  ['--test', '--test-concurrency=1', ...process.argv.slice(2), join(repositoryRoot, 'tests/e2e/')],
  { stdio: 'inherit' },
)
virtual?.server.kill()
process.exit(result.status ?? 1)
