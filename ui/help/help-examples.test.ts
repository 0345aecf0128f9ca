// The help dialogs write their examples' results out by hand. These tests hold every written
// result against what the rename engine gives for the same input, so that a help text and the
// engine cannot drift apart unnoticed. Where they already disagree, the test pins down both
// sides and says why.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  createDefaultRuleSet,
  prepareCharacterConversion,
  prepareRenameEngine,
  RenameEngine,
} from '@engine/index'
import {
  conversionExamples,
  metadataExamples,
  metadataVariables,
  templateExampleSlides,
  type TemplateExample,
} from './template-help'
import { regexExamples } from './regex-help'
import { scriptExampleSlides, type ScriptExample } from './script-help'

process.env.TZ = 'Asia/Shanghai'

// The examples are written as if run at 15:30:22 on 20 January 2024.
const NOW = new Date(2024, 0, 20, 15, 30, 22).getTime()
const MODIFIED_IN_JANUARY = new Date(2024, 0, 12, 9, 0, 0).getTime()

beforeAll(() => prepareRenameEngine())
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(NOW)
})
afterEach(() => {
  vi.useRealTimers()
})

function templateExample(title: string): TemplateExample {
  const found = templateExampleSlides.flatMap((s) => s.examples).find((e) => e.title === title)
  if (!found) throw new Error(`no template example "${title}"`)
  return found
}

function scriptExample(title: string): ScriptExample {
  const found = scriptExampleSlides.flatMap((s) => s.examples).find((e) => e.title === title)
  if (!found) throw new Error(`no script example "${title}"`)
  return found
}

function runTemplate(template: string, fileName: string, lastModified = MODIFIED_IN_JANUARY) {
  const rules = createDefaultRuleSet()
  Object.assign(rules.newName, { enabled: true, template })
  return new RenameEngine(rules).processFileName(fileName, 0, lastModified)
}

function runScript(code: readonly string[], fileName: string, lastModified: number) {
  const rules = createDefaultRuleSet()
  Object.assign(rules.customJS, { enabled: true, code: code.join('\n') })
  return new RenameEngine(rules).processFileName(fileName, 0, lastModified)
}

describe('the metadata examples', () => {
  it.each(metadataVariables.flatMap((variable) => variable.chips))(
    '%s is read from a file that holds every field',
    (chip) => {
      const rules = createDefaultRuleSet()
      Object.assign(rules.newName, { enabled: true, template: chip })
      const everything = {
        taken: '2024-01-20T15:30:22',
        make: 'Canon',
        model: 'R5',
        width: 640,
        height: 480,
        artist: 'Ann',
        album: 'Best',
        title: 'One',
        genre: 'Pop',
        year: 2020,
        track: 3,
        duration: 61_000,
      }
      const outcome = new RenameEngine(rules).processFile('f.jpg', 0, 0, everything)
      expect(outcome.missing).toEqual([])
      expect(outcome.newName).not.toContain('<')
    },
  )

  const PHOTO = { taken: '2024-01-20T15:30:22', model: 'Canon EOS R5' }
  const SONG = { artist: '周杰伦', title: '晴天' }
  it.each([
    { example: metadataExamples[0], metadata: PHOTO },
    { example: metadataExamples[1], metadata: SONG },
  ])('$example.title gives its written result', ({ example, metadata }) => {
    const rules = createDefaultRuleSet()
    Object.assign(rules.newName, { enabled: true, template: example.template })
    const engine = new RenameEngine(rules)
    expect(engine.processFileName(example.fileName, 0, 0, metadata)).toBe(example.result)
  })
})

describe('the template examples', () => {
  it.each([
    { title: '📸 照片日期编号', file: 'photo.jpg' },
    { title: '📊 报表命名规范', file: 'sales.xlsx' },
    { title: '📁 项目文档管理', file: 'notes.pdf' },
    { title: '🎨 设计稿版本控制', file: 'Homepage.psd' },
  ])('$title gives its written result', ({ title, file }) => {
    const example = templateExample(title)
    expect(runTemplate(example.template, file)).toBe(example.result)
  })

  // A random identifier differs on every pass: the written result must have its shape.
  it('🎵 音乐文件整理 gives a result of the written shape', () => {
    const example = templateExample('🎵 音乐文件整理')
    const shape = /^SONG_2024-01_[0-9A-F]{6}\.mp3$/
    expect(runTemplate(example.template, 'song.mp3')).toMatch(shape)
    expect(example.result).toMatch(shape)
  })

  // Disagrees: the identifier's digits are hexadecimal, so the engine never writes the "x" of
  // the written "x4f2".
  it('📱 截图归档 gives four hexadecimal digits where the help writes "x4f2"', () => {
    const example = templateExample('📱 截图归档')
    const shape = /^Screenshot_153022_[0-9a-f]{4}\.png$/
    expect(runTemplate(example.template, 'capture.png')).toMatch(shape)
    expect(example.result).toBe('Screenshot_153022_x4f2.png')
    expect(example.result).not.toMatch(shape)
  })
})

describe('the regex examples', () => {
  it.each(regexExamples)('$heading gives its written result', (example) => {
    const rules = createDefaultRuleSet()
    Object.assign(rules.regex, {
      enabled: true,
      pattern: example.pattern,
      replacement: example.replacement,
    })
    const engine = new RenameEngine(rules)
    expect(engine.processFileName(example.fileName, 0, MODIFIED_IN_JANUARY)).toBe(example.result)
  })
})

describe('the custom script examples', () => {
  // Noon UTC on 20 January 2024: toISOString gives that day in any time zone's test run.
  const modifiedOnTheTwentieth = Date.UTC(2024, 0, 20, 12, 0, 0)

  it.each([
    { title: '🔄 转换大小写', lastModified: MODIFIED_IN_JANUARY },
    { title: '🔢 添加序号', lastModified: MODIFIED_IN_JANUARY },
    { title: '📅 添加日期前缀', lastModified: modifiedOnTheTwentieth },
  ])('$title turns its input into its written output', ({ title, lastModified }) => {
    const example = scriptExample(title)
    expect(runScript(example.code, example.input, lastModified)).toBe(example.output)
  })

  // Disagrees: the engine is not told a file's size, so `size` is 0 in every script and the
  // sample marks every file "0.0MB", whatever its size.
  it('📏 文件大小标记 marks 0.0MB where the help writes 2.5MB', () => {
    const example = scriptExample('📏 文件大小标记')
    expect(example.output).toBe('document_2.5MB.pdf')
    expect(runScript(example.code, example.input, MODIFIED_IN_JANUARY)).toBe('document_0.0MB.pdf')
  })
})

describe('the character conversion examples', () => {
  it.each(conversionExamples)(
    '$operation turns $name into its written result',
    async ({ settings, name, result }) => {
      const rules = createDefaultRuleSet()
      Object.assign(rules.convert, { enabled: true }, settings)
      await prepareCharacterConversion(rules.convert)
      expect(new RenameEngine(rules).processFileName(name, 0, MODIFIED_IN_JANUARY)).toBe(result)
    },
    60_000,
  )
})
