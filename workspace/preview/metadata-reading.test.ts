import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { effectScope, nextTick, reactive, ref } from 'vue'
import { createDefaultRuleSet, type MediaMetadata } from '@engine/index'
import { useFileStore } from '../list/file-store'
import { cleanedText, usePreview } from './preview'
import { METADATA_CALLS_IN_FLIGHT, METADATA_GROUP_SIZE, type ReadMetadata } from './metadata-cache'
import type { FileEntry, FilterCondition } from '../types'

vi.mock('@engine/index', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  RenameEngine: (await import('../test-support/fake-engine')).FakeRenameEngine,
  prepareRenameEngine: vi.fn(async () => {}),
}))

const entry = (name: string, size = 1, lastModified = 1): FileEntry => ({
  name,
  path: '/music',
  size,
  lastModified,
})

const SONGS: Record<string, MediaMetadata> = {
  '/music/one.mp3': { artist: 'Ann', title: 'One' },
  '/music/two.mp3': { artist: 'Bo', title: 'Two' },
  '/music/slash.mp3': { artist: 'AC/DC', title: 'Back' },
}

const fromSongs: ReadMetadata = async (paths) => paths.map((path) => SONGS[path] ?? null)

function setup(template: string, answer: ReadMetadata = fromSongs) {
  const scope = effectScope()
  const ruleSet = reactive(createDefaultRuleSet())
  ruleSet.newName.enabled = true
  ruleSet.newName.template = template
  const filters = ref<FilterCondition[]>([])
  const calls: string[][] = []
  const readMetadata = vi.fn(async (paths: readonly string[]) => {
    calls.push([...paths])
    return answer(paths)
  })
  const page = scope.run(() => usePreview({ ruleSet, filters, readMetadata }))!
  const settle = async () => {
    await nextTick()
    await nextTick()
    return page.settledPreview()
  }
  const names = () => page.preview.value.map((row) => row.newName)
  const reasons = () =>
    page.preview.value.map((row) => {
      const note = page.rowNotes.value.get(row)
      return note?.kind === 'conflict' || note?.kind === 'missing' ? note.reason : ''
    })
  return { ...page, ruleSet, filters, calls, settle, names, reasons }
}

describe('the preview reads metadata', () => {
  beforeEach(() => setActivePinia(createPinia()))

  it('once per file, and names the files from it', async () => {
    useFileStore().addFiles([entry('one.mp3'), entry('two.mp3')])
    const page = setup('<artist> - <title>')
    await page.settle()
    expect(page.names()).toEqual(['Ann - One.mp3', 'Bo - Two.mp3'])
    page.ruleSet.newName.template = '<title> (<artist>)'
    await page.settle()
    expect(page.names()).toEqual(['One (Ann).mp3', 'Two (Bo).mp3'])
    expect(page.calls).toEqual([['/music/one.mp3', '/music/two.mp3']])
  })

  it('again for a file whose size or modification time changed, and only for it', async () => {
    const store = useFileStore()
    store.addFiles([entry('one.mp3'), entry('two.mp3')])
    const page = setup('<artist> - <title>')
    await page.settle()
    store.clearFiles()
    store.addFiles([entry('one.mp3', 2), entry('two.mp3'), entry('slash.mp3')])
    await page.settle()
    store.clearFiles()
    store.addFiles([entry('one.mp3', 2), entry('two.mp3', 1, 5), entry('slash.mp3')])
    await page.settle()
    expect(page.calls).toEqual([
      ['/music/one.mp3', '/music/two.mp3'],
      ['/music/one.mp3', '/music/slash.mp3'],
      ['/music/two.mp3'],
    ])
  })

  it.each(['', '<name>_<###>', '<date.modified:YYYY>_<name>'])(
    'never under the template "%s", which has no metadata head',
    async (template) => {
      useFileStore().addFiles([entry('one.mp3')])
      const page = setup(template)
      await page.settle()
      expect(page.calls).toEqual([])
    },
  )

  it(`in calls of ${METADATA_GROUP_SIZE} paths`, async () => {
    const many = Array.from({ length: METADATA_GROUP_SIZE + 10 }, (_, i) => entry(`${i}.mp3`))
    useFileStore().addFiles(many)
    const page = setup('<artist>')
    await page.settle()
    expect(page.calls.map((paths) => paths.length)).toEqual([METADATA_GROUP_SIZE, 10])
  })

  it('marks a file that lacks a value apart from conflicts and leaves its name', async () => {
    useFileStore().addFiles([entry('one.mp3'), entry('notes.txt')])
    const page = setup('<artist> - <title>')
    await page.settle()
    expect(page.names()).toEqual(['Ann - One.mp3', 'notes.txt'])
    expect(page.reasons()).toEqual(['', '缺少元数据：艺术家、标题'])
    expect([...page.rowNotes.value.values()].map((note) => note.kind)).toEqual(['missing'])
  })

  it('takes a fallback instead of marking, and tells what text it cleaned', async () => {
    useFileStore().addFiles([entry('slash.mp3'), entry('notes.txt')])
    const page = setup('<artist:|未知> - <title:|无题>')
    await page.settle()
    expect(page.names()).toEqual(['ACDC - Back.mp3', '未知 - 无题.txt'])
    expect(page.reasons()).toEqual(['', ''])
    const [slash] = page.preview.value
    expect(page.cleanedNotes.value.get(slash!)).toContain('AC/DC')
  })

  /** A host whose answers wait until `answerAll` lets them go, each group as its own. */
  function heldHost() {
    const held: (() => void)[] = []
    const read: ReadMetadata = (paths) =>
      new Promise((resolve) => held.push(() => resolve(paths.map((p) => SONGS[p] ?? null))))
    const answerAll = async () => {
      while (held.length > 0) {
        // Last asked, first answered: the host's groups end in any order.
        held.pop()!()
        await new Promise((resume) => setTimeout(resume, 0))
      }
    }
    return { read, held, answerAll }
  }

  it('keeps several calls in flight, and takes their answers in any order', async () => {
    const many = [
      ...Array.from({ length: METADATA_GROUP_SIZE * 4 }, (_, i) => entry(`${i}.mp3`)),
      entry('one.mp3'),
    ]
    useFileStore().addFiles(many)
    const host = heldHost()
    const page = setup('<artist:|无> <title:|无>', host.read)
    await nextTick()
    await nextTick()
    await vi.waitFor(() => expect(host.held).toHaveLength(METADATA_CALLS_IN_FLIGHT))
    const outcome = page.settledPreview()
    await host.answerAll()
    await vi.waitFor(() => expect(page.calls).toHaveLength(5))
    await host.answerAll()
    await outcome
    expect(page.calls.flat().sort()).toEqual(many.map((e) => `/music/${e.name}`).sort())
    expect(page.names()[many.length - 1]).toBe('Ann One.mp3')
    expect(page.names()[0]).toBe('无 无.mp3')
  })

  it('does not ask again for files that an abandoned pass is still reading', async () => {
    useFileStore().addFiles([entry('one.mp3'), entry('two.mp3')])
    const host = heldHost()
    const page = setup('<artist>', host.read)
    await nextTick()
    await nextTick()
    await vi.waitFor(() => expect(host.held).toHaveLength(1))
    // A keystroke while the first pass waits for the host.
    page.ruleSet.newName.template = '<artist> - <title>'
    await nextTick()
    await nextTick()
    const outcome = page.settledPreview()
    await host.answerAll()
    await outcome
    expect(page.calls).toEqual([['/music/one.mp3', '/music/two.mp3']])
    expect(page.names()).toEqual(['Ann - One.mp3', 'Bo - Two.mp3'])
  })

  it('reads the files a filter hid once it no longer hides them', async () => {
    useFileStore().addFiles([entry('one.mp3'), entry('two.mp3')])
    const page = setup('<artist>')
    page.filters.value = [
      { type: 'exclude', field: 'name', condition: 'contains', value: 'two' } as FilterCondition,
    ]
    await page.settle()
    expect(page.names()).toEqual(['Ann.mp3'])
    page.filters.value = []
    await page.settle()
    expect(page.names()).toEqual(['Ann.mp3', 'Bo.mp3'])
    // Every file known: a filter now leaves each file its own metadata.
    page.filters.value = [
      { type: 'exclude', field: 'name', condition: 'contains', value: 'one' } as FilterCondition,
    ]
    await page.settle()
    expect(page.names()).toEqual(['Bo.mp3'])
    expect(page.calls).toEqual([['/music/one.mp3'], ['/music/two.mp3']])
  })
})

describe('the tooltip of a cleaned value', () => {
  it.each([
    {
      original: 'AC/DC',
      system: 'posix' as const,
      text: '已去除艺术家“AC/DC”中文件名不允许的字符',
    },
    {
      original: 'Evil\nName\u001b[31m\u202egpj.exe',
      system: 'posix' as const,
      text: '已去除艺术家“Evil[U+000A]Name[U+001B][31m[U+202E]gpj.exe”中控制字符、文字方向控制字符',
    },
    {
      original: 'a:b\u2069\u0085',
      system: 'windows' as const,
      text: '已去除艺术家“a:b[U+2069][U+0085]”中文件名不允许的字符、控制字符、文字方向控制字符',
    },
  ])('names what $original lost on $system', ({ original, system, text }) => {
    expect(cleanedText([{ field: 'artist', original, cleaned: '' }], system)).toBe(text)
  })
})
