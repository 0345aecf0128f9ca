import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { effectScope, nextTick, reactive, ref } from 'vue'
import { createDefaultRuleSet } from '@engine/index'
import { useFileStore } from '../list/file-store'
import { usePreview } from './preview'
import { FakeRenameEngine } from '../test-support/fake-engine'
import type { FileEntry, FilterCondition } from '../types'

vi.mock('@engine/index', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  RenameEngine: (await import('../test-support/fake-engine')).FakeRenameEngine,
  prepareRenameEngine: vi.fn(async () => {}),
}))

const entry = (name: string, size = 1): FileEntry => ({ name, path: '/p', size, lastModified: 1 })

async function settle() {
  for (let i = 0; i < 3; i++) await nextTick()
}

function setup(placesInView?: () => readonly number[] | null) {
  const scope = effectScope()
  const ruleSet = reactive(createDefaultRuleSet())
  const filters = ref<FilterCondition[]>([])
  const page = scope.run(() => usePreview({ ruleSet, filters, placesInView }))!
  return { ...page, ruleSet, filters, scope }
}

let errors: ReturnType<typeof vi.spyOn>
beforeEach(() => {
  setActivePinia(createPinia())
  errors = vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => errors.mockRestore())

describe('usePreview', () => {
  it('numbers the files that pass the filters from 0 and renumbers when a filter changes', async () => {
    const store = useFileStore()
    store.addFiles([entry('a.jpg'), entry('b.png'), entry('c.jpg')])
    const { preview, ruleSet, filters } = setup()
    ruleSet.insert.enabled = true
    await settle()
    expect(preview.value.map((row) => row.newName)).toEqual(['1_a.jpg', '2_b.png', '3_c.jpg'])

    filters.value.push({
      type: 'exclude',
      field: 'extension',
      condition: 'equals',
      value: 'png',
      ignoreCase: true,
    })
    await settle()
    expect(preview.value.map((row) => row.newName)).toEqual(['1_a.jpg', '2_c.jpg'])

    filters.value.splice(0, 1)
    await settle()
    expect(preview.value.map((row) => row.newName)).toEqual(['1_a.jpg', '2_b.png', '3_c.jpg'])
  })

  it('follows the file list: additions, single renames and clearing', async () => {
    const store = useFileStore()
    const { preview } = setup()
    await settle()
    expect(preview.value).toEqual([])
    store.addFiles([entry('a'), entry('b')])
    await settle()
    expect(preview.value.map((row) => row.name)).toEqual(['a', 'b'])
    await store.updateFiles([{ path: '/p', oldName: 'b', newName: 'c' }])
    await settle()
    expect(preview.value.map((row) => row.name)).toEqual(['a', 'c'])
    store.clearFiles()
    await settle()
    expect(preview.value).toEqual([])
  })

  it('keeps the previous rows and says nothing but the console when the engine fails', async () => {
    const store = useFileStore()
    store.addFiles([entry('a'), entry('b')])
    const { preview, ruleSet, recomputePreview } = setup()
    ruleSet.insert.enabled = true
    await settle()
    const before = preview.value

    ruleSet.regex.enabled = true
    ruleSet.regex.pattern = '('
    store.addFiles([entry('c')])
    await settle()
    expect(preview.value).toBe(before)
    expect(errors).toHaveBeenCalled()
    expect((await recomputePreview()).kind).toBe('failed')

    ruleSet.regex.pattern = '(x)'
    await settle()
    expect(preview.value.map((row) => row.newName)).toEqual(['1_a', '2_b', '3_c'])
  })

  it('runs one pass for many changes of one kind made together', async () => {
    const store = useFileStore()
    const { ruleSet } = setup()
    await settle()
    FakeRenameEngine.built = 0
    store.addFiles([entry('a')])
    store.updateFiles([{ path: '/p', oldName: 'a', newName: 'b' }])
    await settle()
    expect(FakeRenameEngine.built).toBe(1)
    ruleSet.insert.enabled = true
    ruleSet.insert.text = 'x'
    await settle()
    expect(FakeRenameEngine.built).toBe(2)
  })

  it('stops following changes once the page is left', async () => {
    const store = useFileStore()
    const { preview, scope } = setup()
    await settle()
    scope.stop()
    store.addFiles([entry('a')])
    await settle()
    expect(preview.value).toEqual([])
  })

  it('works through a slow pass in slices, letting the page run between them', async () => {
    const store = useFileStore()
    store.addFiles(Array.from({ length: 60 }, (_, i) => entry(`f${i}`)))
    const { preview, ruleSet, pass, settledPreview } = setup()
    await settle()
    Object.assign(ruleSet.customJS, { enabled: true, code: 's_' })
    await settle()
    // 60 names at 5 ms each: the pass yields several times before it ends.
    let pageTurns = 0
    const ticker = setInterval(() => pageTurns++, 0)
    const outcome = await settledPreview()
    clearInterval(ticker)
    expect(outcome.kind).toBe('done')
    expect(pageTurns).toBeGreaterThan(1)
    expect(pass.running).toBe(false)
    expect(preview.value.map((row) => row.newName).slice(0, 2)).toEqual(['s_f0', 's_f1'])
  })

  it('abandons a slow pass for a newer edit, and the newer outcome is the one awaited', async () => {
    const store = useFileStore()
    store.addFiles(Array.from({ length: 60 }, (_, i) => entry(`f${i}`)))
    const { preview, ruleSet, settledPreview } = setup()
    await settle()
    FakeRenameEngine.slowNames = 0
    Object.assign(ruleSet.customJS, { enabled: true, code: 'old_' })
    await settle()
    const first = settledPreview()
    await new Promise((resume) => setTimeout(resume, 0)) // the first slice is done
    ruleSet.customJS.code = 'new_'
    await settle()
    const outcome = await first
    expect(outcome.kind === 'done' && outcome.rows[0]?.newName).toBe('new_f0')
    expect(preview.value[59]?.newName).toBe('new_f59')
    // The old pass stopped part of the way through.
    expect(FakeRenameEngine.slowNames).toBeLessThan(120)
  })

  it('answers a pass that the page was left during, instead of waiting on it for ever', async () => {
    const store = useFileStore()
    store.addFiles(Array.from({ length: 60 }, (_, i) => entry(`f${i}`)))
    const { ruleSet, settledPreview, scope } = setup()
    await settle()
    Object.assign(ruleSet.customJS, { enabled: true, code: 's_' })
    await settle()
    const awaited = settledPreview()
    await new Promise((resume) => setTimeout(resume, 0)) // the first slice is done
    scope.stop()
    const outcome = await Promise.race([
      awaited,
      new Promise((resume) => setTimeout(() => resume('still waiting'), 5000)),
    ])
    expect(outcome).toEqual({ kind: 'left' })
  })

  it('after a long pass, writes the names of the rows in view first, then every name with the pass', async () => {
    const store = useFileStore()
    store.addFiles(Array.from({ length: 40 }, (_, i) => entry(`f${i}`)))
    let inView: readonly number[] | null = [0, 1, 7]
    const { preview, ruleSet, filters, namesInView, settledPreview } = setup(() => inView)
    await settle()
    Object.assign(ruleSet.customJS, { enabled: true, code: 'old_' })
    await settle()
    await settledPreview()
    const looks = namesInView.value

    ruleSet.customJS.code = 'new_'
    await settle()
    const rows = preview.value
    const names = () => rows.map((row) => row.newName)
    expect(namesInView.value).toBe(looks + 1)
    expect(names().filter((name) => name.startsWith('new_'))).toEqual([
      'new_f0',
      'new_f1',
      'new_f7',
    ])
    await settledPreview()
    expect(preview.value.map((row) => row.newName)).toEqual(
      Array.from({ length: 40 }, (_, i) => `new_f${i}`),
    )

    // Other filters place the files elsewhere: no names ahead of the pass.
    filters.value.push({
      type: 'exclude',
      field: 'extension',
      condition: 'equals',
      value: 'png',
      ignoreCase: true,
    })
    ruleSet.customJS.code = 'other_'
    await settle()
    expect(preview.value[0]?.newName).toBe('new_f0')
    await settledPreview()
    inView = null
    ruleSet.customJS.code = 'last_'
    await settle()
    expect(preview.value[0]?.newName).toBe('other_f0')
    expect((await settledPreview()).kind).toBe('done')
    expect(preview.value[0]?.newName).toBe('last_f0')
  })
})
