// Adds up the results of the test layers and prints "N passed, N failed".
import { readFileSync } from 'node:fs'
import { join } from 'node:path'

const folder = process.argv[2]

function readOrNull(name) {
  try {
    return readFileSync(join(folder, name), 'utf8')
  } catch {
    return null
  }
}

function googleTest(text) {
  const counts = { passed: 0, failed: 0, skipped: 0 }
  for (const suite of JSON.parse(text).testsuites) {
    for (const test of suite.testsuite) {
      if (test.failures?.length) counts.failed++
      else if (test.result === 'SKIPPED') counts.skipped++
      else counts.passed++
    }
  }
  return counts
}

function vitest(text) {
  const report = JSON.parse(text)
  const failedSuites = report.testResults.filter(
    (file) => file.status === 'failed' && file.assertionResults.length === 0,
  ).length
  return {
    passed: report.numPassedTests,
    failed: report.numFailedTests + failedSuites,
    skipped: report.numPendingTests + report.numTodoTests,
  }
}

/**
 * A top-level suite that failed while none of its tests did: one of its hooks
 * (a `before` or an `after`) failed, which the runner's own counts leave out.
 */
function failedHooks(text) {
  let failedInside = false
  let failed = 0
  for (const line of text.split('\n')) {
    if (/^\s+not ok /.test(line)) failedInside = true
    else if (/^not ok /.test(line)) {
      if (!failedInside) failed++
      failedInside = false
    } else if (/^ok /.test(line)) failedInside = false
  }
  return failed
}

function tap(text) {
  const count = (label) => Number(text.match(new RegExp(`^# ${label} (\\d+)$`, 'm'))?.[1] ?? 0)
  return {
    passed: count('pass'),
    failed: count('fail') + count('cancelled') + failedHooks(text),
    skipped: count('skipped'),
  }
}

const layers = [
  [
    'C++ (Linux)',
    ['gtest-fs.json', 'gtest-journal.json', 'gtest-qt.json', 'gtest-metadata.json'],
    googleTest,
  ],
  ['C++ (Windows, Wine)', ['gtest-windows.json'], googleTest],
  ['Debian package', ['package.tap'], tap],
  ['TypeScript', ['vitest.json'], vitest],
  ['end-to-end', ['e2e.tap'], tap],
]

// A results file that is missing or unreadable counts as one failure.
function layerCounts(files, parse) {
  const counts = { passed: 0, failed: 0, skipped: 0 }
  const missing = []
  for (const file of files) {
    const text = readOrNull(file)
    let found
    try {
      found = text === null ? null : parse(text)
    } catch {
      found = null
    }
    if (found === null) {
      missing.push(file)
      found = { passed: 0, failed: 1, skipped: 0 }
    }
    for (const key of Object.keys(counts)) counts[key] += found[key]
  }
  return { counts, missing }
}

const total = { passed: 0, failed: 0, skipped: 0 }
for (const [label, files, parse] of layers) {
  const { counts, missing } = layerCounts(files, parse)
  const note = missing.length ? ` (no results in ${missing.join(', ')})` : ''
  console.log(
    `${label}: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped${note}`,
  )
  for (const key of Object.keys(total)) total[key] += counts[key]
}
console.log(`${total.passed} passed, ${total.failed} failed`)
process.exitCode = total.failed === 0 ? 0 : 1
