// Times one preview pass (a fresh engine, then every name in list order) over synthetic names,
// for each rule alone and for all six together, beside a trivial pass that only appends a
// character to every name. Then the character conversion rule over 10,000 Chinese names: the
// dictionaries' load, the first pass, and a keystroke in another rule's field with the
// conversion on beside the same keystroke with it off. Last, 修复乱码 with 自动检测 over 10,000
// names written in GBK, beside Debian's convmv (a dry run, told the encoding) over a folder of
// the same names, when convmv is installed.

import { execFileSync, spawnSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import iconv from 'iconv-lite'
import { carriedText } from '../carried-text'
import {
  ConversionCache,
  createDefaultRuleSet,
  prepareCharacterConversion,
  prepareRenameEngine,
  RenameEngine,
  type RuleSet,
} from '../index'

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
  await runSixRulesBenchmark()
  await runConversionBenchmark()
  await runRepairBenchmark()
}

async function runSixRulesBenchmark(): Promise<void> {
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

const CHINESE_WORDS = [
  '照片',
  '视频',
  '会议记录',
  '头发',
  '软件',
  '网络',
  '重庆',
  '银行',
  '长城',
  '音乐',
  '电视剧',
  '第十二集',
  '北京',
  '发展',
  '历史',
  '学习资料',
  '简历',
  '合同',
  '发票',
  '项目',
  '计划',
  '总结',
  '游戏',
  '截图',
  '录音',
  '动画',
  '纪录片',
  '婚礼',
  '毕业',
  '旅行',
]

/** 10,000 names of Chinese words, numbers and extensions, each one different. */
function chineseNames(count: number): string[] {
  const n = CHINESE_WORDS.length
  const extensions = ['.jpg', '.mp4', '.docx', '.pdf', '']
  return Array.from(
    { length: count },
    (_, i) =>
      `${CHINESE_WORDS[i % n]}${CHINESE_WORDS[Math.floor(i / n) % n]}_${i}${extensions[i % 5]}`,
  )
}

/** One pass as the preview makes it: a fresh engine that keeps conversions in `cache`. */
function conversionPass(rules: RuleSet, names: string[], cache: ConversionCache): string[] {
  const engine = new RenameEngine(rules, { conversionCache: cache })
  const out = new Array<string>(names.length)
  for (let i = 0; i < names.length; i++) out[i] = engine.processFileName(names[i]!, i, 0)
  return out
}

/** Keystrokes timed in each field: a keystroke is short, and the machine's load comes and goes. */
const KEYSTROKES = 41

/**
 * Median times of KEYSTROKES keystrokes with the conversion off and on: each types one more
 * character into the field `type` writes, then runs a pass with the rule off and one with it on,
 * so that both meet the machine in the same state. The cache is the preview's, kept from pass to
 * pass.
 */
function timeKeystrokes(
  rules: RuleSet,
  type: (step: number) => void,
  pass: () => string[],
): { off: number; on: number } {
  const timed = () => {
    const started = performance.now()
    pass()
    return performance.now() - started
  }
  type(0)
  rules.convert.enabled = false
  pass()
  rules.convert.enabled = true
  pass()
  const off: number[] = []
  const on: number[] = []
  for (let step = 1; step <= KEYSTROKES; step++) {
    type(step)
    rules.convert.enabled = false
    off.push(timed())
    rules.convert.enabled = true
    on.push(timed())
  }
  return { off: median(off), on: median(on) }
}

export async function runConversionBenchmark(): Promise<void> {
  const size = 10_000
  const names = chineseNames(size)
  const rules = createDefaultRuleSet()
  Object.assign(rules.convert, {
    enabled: true,
    scriptEnabled: true,
    scriptConversion: 's2t',
    pinyinEnabled: true,
    pinyinSeparator: 'space',
  })
  const loadStarted = performance.now()
  await prepareCharacterConversion(rules.convert, undefined, async () => {})
  const load = performance.now() - loadStarted

  const firstStarted = performance.now()
  conversionPass(rules, names, new ConversionCache())
  const first = performance.now() - firstStarted

  // Keystrokes in the replace rule's field, which search for text the names do not hold, so the
  // names the conversion receives stay the same; and in the insert rule's field, which puts the
  // typed text at the end of every name, so every name it receives is new.
  const cache = new ConversionCache()
  const rows: string[][] = [['keystroke, 10,000 names', 'off', 'on', '× off']]
  for (const [label, field] of [
    ['replace text not found', 'replace'],
    ['insert text at the end', 'insert'],
  ] as const) {
    const type = (step: number) => {
      if (field === 'replace') {
        Object.assign(rules.replace, { enabled: true, searchText: 'zz'.repeat(step + 1) })
      } else {
        Object.assign(rules.insert, { enabled: true, position: 'end', text: 'v'.repeat(step + 1) })
      }
    }
    const { off, on } = timeKeystrokes(rules, type, () => conversionPass(rules, names, cache))
    rows.push([label, off.toFixed(2), on.toFixed(2), (on / off).toFixed(2)])
    rules.replace.enabled = false
    rules.insert.enabled = false
  }

  console.log(
    '\nCharacter conversion (简体→繁体 and pinyin), 10,000 Chinese names, in milliseconds.\n',
  )
  console.log(`dictionary load (first use, one time): ${load.toFixed(0)}`)
  console.log(`first pass (nothing cached):           ${first.toFixed(2)}`)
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

export async function runRepairBenchmark(): Promise<void> {
  const size = 10_000
  // The number between two words puts it into the bytes the detector sees: each name is new to it.
  const n = CHINESE_WORDS.length
  const bytes = Array.from(
    { length: size },
    (_, i) =>
      new Uint8Array(
        iconv.encode(`${CHINESE_WORDS[i % n]}_${i}_${CHINESE_WORDS[(i * 7) % n]}.jpg`, 'gbk'),
      ),
  )
  const names = bytes.map(carriedText)
  const rules = createDefaultRuleSet()
  Object.assign(rules.convert, { enabled: true, repairEnabled: true, repairEncoding: 'auto' })
  const loadStarted = performance.now()
  await prepareCharacterConversion(rules.convert)
  const load = performance.now() - loadStarted
  // The first pass runs the detector on every name; later ones find its guesses kept.
  const started = performance.now()
  conversionPass(rules, names, new ConversionCache())
  const pass = performance.now() - started
  const proper = chineseNames(size)
  const properStarted = performance.now()
  conversionPass(rules, proper, new ConversionCache())
  const properPass = performance.now() - properStarted
  rules.convert.repairEncoding = 'gb18030'
  const chosenStarted = performance.now()
  conversionPass(rules, names, new ConversionCache())
  const chosen = performance.now() - chosenStarted
  rules.convert.repairEncoding = 'auto'
  // A keystroke in the insert rule, which changes every name around the bytes the detector saw.
  const cache = new ConversionCache()
  const keystroke = timeKeystrokes(
    rules,
    (step) =>
      Object.assign(rules.insert, { enabled: true, position: 'end', text: 'v'.repeat(step + 1) }),
    () => conversionPass(rules, names, cache),
  ).on
  rules.insert.enabled = false

  console.log('\n修复乱码 (自动检测), 10,000 names written in GBK, in milliseconds.\n')
  console.log(`converter and detector load (one time):  ${load.toFixed(0)}`)
  console.log(`first pass (the detector on every name): ${pass.toFixed(2)}`)
  console.log(`one pass told GB18030 (no detector):     ${chosen.toFixed(2)}`)
  console.log(`one pass over proper UTF-8 names:        ${properPass.toFixed(2)}`)
  console.log(`keystroke in the insert rule (median):   ${keystroke.toFixed(2)}`)
  if (spawnSync('sh', ['-c', 'command -v convmv']).status !== 0) {
    console.log('convmv (dry run, -f cp936):              not installed')
    return
  }
  const folder = mkdtempSync(join(tmpdir(), 'quorrel-bench-repair-'))
  try {
    for (const name of bytes) writeFileSync(Buffer.concat([Buffer.from(`${folder}/`), name]), '')
    const runs: number[] = []
    for (let run = 0; run < 3; run++) {
      const started = performance.now()
      execFileSync('convmv', ['-f', 'cp936', '-t', 'utf8', '-r', folder], { stdio: 'ignore' })
      runs.push(performance.now() - started)
    }
    const peer = median(runs)
    console.log(
      `convmv (dry run, -f cp936, median of 3):  ${peer.toFixed(0)}  (first pass ${(pass / peer).toFixed(2)} ×, told GB18030 ${(chosen / peer).toFixed(2)} × convmv's)`,
    )
  } finally {
    rmSync(folder, { recursive: true, force: true })
  }
}
