import { beforeEach, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { effectScope, reactive, ref, watch } from 'vue'
import { createDefaultRuleSet } from '@engine/index'
import { useFileStore } from '../list/file-store'
import { usePreview } from './preview'
import type { FilterCondition } from '../types'

vi.mock('@engine/index', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  prepareRenameEngine: vi.fn(async () => {}),
}))

beforeEach(() => setActivePinia(createPinia()))

it('loads the dictionaries as the pass progress, then converts, and a newer edit wins', async () => {
  useFileStore().addFiles([
    { name: '头发.txt', path: '/p', size: 1, lastModified: 1 },
    { name: '软件.txt', path: '/p', size: 1, lastModified: 1 },
  ])
  const ruleSet = reactive(createDefaultRuleSet())
  const scope = effectScope()
  const { pass, preview, settledPreview } = scope.run(() =>
    usePreview({ ruleSet, filters: ref<FilterCondition[]>([]) }),
  )!
  await settledPreview()

  const seen: string[] = []
  scope.run(() =>
    watch(
      () => [pass.running, pass.phase, pass.done, pass.total] as const,
      ([running, phase, done, total]) => {
        if (running && phase === 'dictionary') seen.push(`${done}/${total}`)
      },
      { flush: 'sync' },
    ),
  )
  Object.assign(ruleSet.convert, { enabled: true, scriptEnabled: true, scriptConversion: 's2hk' })
  while (seen.length < 2) await new Promise((resume) => setTimeout(resume, 5))
  // An edit of another rule while the dictionary loads: its pass is the one shown.
  ruleSet.insert.enabled = true
  ruleSet.insert.text = '新_'
  const outcome = await settledPreview()

  expect(outcome.kind).toBe('done')
  expect(preview.value.map((row) => row.newName)).toEqual(['新_頭髮.txt', '新_軟件.txt'])
  expect(seen.length).toBeGreaterThan(1)
  const last = seen[seen.length - 1]!.split('/')
  expect(last[0]).toBe(last[1])
  expect(pass.running).toBe(false)
  scope.stop()
}, 60_000)

it('loads 修复乱码 when it is switched on, and tells the table why a name stayed', async () => {
  // "测试" in GBK, and two bytes that are a character in Big5 and another in GB18030.
  const gbk = '\uDCB2\uDCE2\uDCCA\uDCD4.txt'
  const unsure = '\uDCA4\uDCC4.txt'
  useFileStore().addFiles([
    { name: gbk, path: '/p', size: 1, lastModified: 1 },
    { name: unsure, path: '/p', size: 1, lastModified: 1 },
  ])
  const ruleSet = reactive(createDefaultRuleSet())
  const scope = effectScope()
  const { pass, preview, repairNotes, settledPreview } = scope.run(() =>
    usePreview({ ruleSet, filters: ref<FilterCondition[]>([]) }),
  )!
  await settledPreview()
  const seen: string[] = []
  scope.run(() =>
    watch(
      () => [pass.running, pass.phase, pass.done, pass.total] as const,
      ([running, phase, done, total]) => {
        if (running && phase === 'dictionary') seen.push(`${done}/${total}`)
      },
      { flush: 'sync' },
    ),
  )
  Object.assign(ruleSet.convert, { enabled: true, repairEnabled: true })
  await new Promise((resume) => setTimeout(resume, 0))
  expect((await settledPreview()).kind).toBe('done')
  // The converter and the detector, as they arrive.
  expect(seen[seen.length - 1]).toBe('2/2')
  expect(preview.value.map((row) => row.newName)).toEqual(['测试.txt', unsure])
  expect([...repairNotes.value].map(([row, note]) => [row.name, note])).toEqual([
    [unsure, '无法确定原来的编码：可能是 Big5 或 GB18030'],
  ])
  scope.stop()
}, 60_000)
