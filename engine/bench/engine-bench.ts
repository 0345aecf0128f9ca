// Times one preview pass (a fresh engine, then every name in list order) over synthetic names,
// for each rule alone and for all six together, beside a trivial pass that only appends a
// character to every name.

import { createDefaultRuleSet, prepareRenameEngine, RenameEngine, type RuleSet } from '../index'

const SIZES = [10_000, 100_000]
const RUNS = 7
// Every file gets its own modification time, a minute and a second apart.
const FIRST_MODIFIED = Date.UTC(2024, 0, 20, 7, 30, 22)
const lastModified = (index: number) => FIRST_MODIFIED + index * 61_000

interface Scenario {
  label: string
  configure: (rules: RuleSet) => void
  /** The aim for one pass, in milliseconds, per list size. */
  target: (size: number) => number
}

const ruleTarget = (size: number) => (size <= 10_000 ? 16 : 100)
const scriptTarget = (size: number) => (size / 1000) * 10

function configureReplace(rules: RuleSet) {
  Object.assign(rules.replace, { enabled: true, searchText: 'draft', replaceText: 'final' })
}
function configureInsert(rules: RuleSet) {
  Object.assign(rules.insert, { enabled: true, type: 'sequence', prefix: 'No.', suffix: '_' })
}
function configureSequence(rules: RuleSet) {
  Object.assign(rules.sequence, { enabled: true, groupIndex: 1, targetLength: 4 })
}
function configureRegex(rules: RuleSet) {
  Object.assign(rules.regex, { enabled: true, pattern: '(\\d+)', replacement: '<$1>' })
}
function configureRegexIgnoringCase(rules: RuleSet) {
  Object.assign(rules.regex, {
    enabled: true,
    pattern: 'img_(\\d+)',
    replacement: 'photo_$1',
    ignoreCase: true,
  })
}
function configureLazyRegex(rules: RuleSet) {
  Object.assign(rules.regex, { enabled: true, pattern: '^(.*?)(\\d+)', replacement: '$2_$1' })
}
function configureNewName(rules: RuleSet) {
  Object.assign(rules.newName, {
    enabled: true,
    template: '<name:upper>_<date.modify:YYYY-MM-DD>_<####>',
  })
}
function configureCustomJS(rules: RuleSet) {
  Object.assign(rules.customJS, {
    enabled: true,
    code: "function rename(options) { return nameWithoutExt.toUpperCase() + '_' + (index + 1) }",
  })
}

const SCENARIOS: Scenario[] = [
  { label: 'replace', configure: configureReplace, target: ruleTarget },
  { label: 'insert', configure: configureInsert, target: ruleTarget },
  { label: 'sequence (padding)', configure: configureSequence, target: ruleTarget },
  { label: 'regex', configure: configureRegex, target: ruleTarget },
  { label: 'regex, ignoring case', configure: configureRegexIgnoringCase, target: ruleTarget },
  { label: 'regex, lazy', configure: configureLazyRegex, target: ruleTarget },
  { label: 'newName (template)', configure: configureNewName, target: ruleTarget },
  { label: 'customJS (script)', configure: configureCustomJS, target: scriptTarget },
  {
    label: 'all six',
    configure: (rules) => {
      configureReplace(rules)
      configureInsert(rules)
      configureSequence(rules)
      configureRegex(rules)
      configureNewName(rules)
      configureCustomJS(rules)
    },
    target: (size) => ruleTarget(size) * 5 + scriptTarget(size),
  },
]

function syntheticNames(count: number): string[] {
  const stems = ['IMG_', 'draft report ', 'song ', 'Scan-', 'photo.draft.', 'holiday ']
  const extensions = ['.jpg', '.pdf', '.mp3', '.png', '.tar.gz', '']
  return Array.from({ length: count }, (_, i) => `${stems[i % 6]}${i}${extensions[(i >> 3) % 6]}`)
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = sorted.length >> 1
  return sorted.length % 2 === 1 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2
}

/** Median time of RUNS passes, after one pass that warms up the code. */
function timePass(pass: () => string[]): number {
  pass()
  const times: number[] = []
  for (let run = 0; run < RUNS; run++) {
    const started = performance.now()
    const out = pass()
    times.push(performance.now() - started)
    if (out.length === 0) throw new Error('empty pass')
  }
  return median(times)
}

function enginePass(rules: RuleSet, names: string[]): string[] {
  const engine = new RenameEngine(rules)
  const out = new Array<string>(names.length)
  for (let i = 0; i < names.length; i++)
    out[i] = engine.processFileName(names[i]!, i, lastModified(i))
  return out
}

function floorPass(names: string[]): string[] {
  const out = new Array<string>(names.length)
  for (let i = 0; i < names.length; i++) out[i] = names[i]! + '_'
  return out
}

export async function runBenchmark(): Promise<void> {
  await prepareRenameEngine()
  console.log(`Median of ${RUNS} passes (after one warm-up pass), in milliseconds.\n`)
  const rows: string[][] = [['pass', ...SIZES.flatMap((size) => [`${size}`, '× floor', 'aim', ''])]]
  const names = new Map(SIZES.map((size) => [size, syntheticNames(size)]))
  const floors = new Map(SIZES.map((size) => [size, timePass(() => floorPass(names.get(size)!))]))
  rows.push([
    'floor (append one character)',
    ...SIZES.flatMap((size) => [floors.get(size)!.toFixed(2), '1', '', '']),
  ])
  for (const scenario of SCENARIOS) {
    const rules = createDefaultRuleSet()
    scenario.configure(rules)
    const cells = SIZES.flatMap((size) => {
      const time = timePass(() => enginePass(rules, names.get(size)!))
      const aim = scenario.target(size)
      return [
        time.toFixed(2),
        (time / floors.get(size)!).toFixed(0),
        `${aim}`,
        time <= aim ? 'ok' : 'OVER',
      ]
    })
    rows.push([scenario.label, ...cells])
  }
  const widths = rows[0]!.map((_, column) => Math.max(...rows.map((row) => row[column]!.length)))
  for (const row of rows) {
    console.log(
      row
        .map((cell, column) =>
          column === 0 ? cell.padEnd(widths[column]!) : cell.padStart(widths[column]!),
        )
        .join('  '),
    )
  }
}
