// The Simplified/Traditional conversions agree with Debian's opencc command over 2,000 names
// made from common words, for every conversion the rule offers.

import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { describe, expect, test } from 'vitest'
import { createDefaultRuleSet, prepareCharacterConversion, RenameEngine } from '../index'
import type { ScriptConversion } from '../rule-set'

const WORDS = readFileSync(new URL('./fixtures/common-words.txt', import.meta.url), 'utf8')
  .split('\n')
  .filter((line) => line !== '' && !line.startsWith('#'))

const SHAPES = [
  (a: string, b: string) => `${a}${b}`,
  (a: string, b: string) => `${a}_${b}`,
  (a: string, b: string) => `${a} - ${b}`,
  (a: string, b: string, k: number) => `${a}${b}第${k}集`,
  (a: string, b: string) => `[${a}]${b}`,
  (a: string, b: string) => `${a}（${b}）`,
  (a: string, b: string, k: number) => `${k}.${a}与${b}`,
]
const EXTENSIONS = ['.mp4', '.jpg', '.docx', '.pdf', '.txt', '']

/** 2,000 names in Simplified characters, the same every run. */
const SIMPLIFIED_NAMES = Array.from({ length: 2000 }, (_, i) => {
  const a = WORDS[i % WORDS.length]!
  const b = WORDS[(i * 7 + 3) % WORDS.length]!
  const shape = SHAPES[i % SHAPES.length]!
  return shape(a, b, (i % 24) + 1) + EXTENSIONS[i % EXTENSIONS.length]
})

function hasOpencc(): boolean {
  try {
    execFileSync('opencc', ['--help'], { stdio: 'ignore' })
    return true
  } catch {
    return false
  }
}

function openccCommand(config: string, names: readonly string[]): string[] {
  const out = execFileSync('opencc', ['-c', `${config}.json`], {
    input: names.join('\n') + '\n',
    encoding: 'utf8',
  })
  return out.replace(/\n$/, '').split('\n')
}

/** For the conversions from Traditional: the names as the command writes them in that script. */
const SOURCE: Record<ScriptConversion, string | null> = {
  s2t: null,
  s2tw: null,
  s2twp: null,
  s2hk: null,
  t2s: 's2t',
  tw2s: 's2twp',
  hk2s: 's2hk',
}

const OPENCC_PRESENT = hasOpencc()

describe('简繁转换 beside the opencc command', () => {
  test.for(Object.keys(SOURCE) as ScriptConversion[])(
    '%s',
    { timeout: 120_000 },
    async (scriptConversion, context) => {
      if (!OPENCC_PRESENT)
        context.skip('the opencc command is not installed (Debian package opencc)')
      const source = SOURCE[scriptConversion]
      const names = source ? openccCommand(source, SIMPLIFIED_NAMES) : SIMPLIFIED_NAMES
      const expected = openccCommand(scriptConversion, names)

      const rules = createDefaultRuleSet()
      Object.assign(rules.convert, {
        enabled: true,
        processExt: true,
        scriptEnabled: true,
        scriptConversion,
      })
      await prepareCharacterConversion(rules.convert)
      const engine = new RenameEngine(rules)
      const differing = names
        .map((name, i) => [name, engine.processFileName(name, i, 0), expected[i]])
        .filter(([, ours, theirs]) => ours !== theirs)
      expect(differing).toEqual([])
    },
  )
})
