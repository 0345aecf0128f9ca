import { beforeEach, describe, expect, it, vi } from 'vitest'
import { reactive, ref } from 'vue'
import { createDefaultRuleSet } from '@engine/index'
import { openDialog, readRuleFile, writeRuleFile } from '../host'
import { toast } from '../page/toast'
import type { FilterCondition } from '../types'
import { writeRuleFileText } from './rule-file'
import { useRuleFiles } from './rule-files'

vi.mock('../host', async () => (await import('../test-support/fake-host')).fakeHost())
vi.mock('../page/toast', () => ({
  toast: { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() },
}))

const nameFilter: FilterCondition = {
  type: 'include',
  field: 'name',
  condition: 'contains',
  value: 'a',
  ignoreCase: true,
}

function page(busy = { running: false }) {
  const ruleSet = reactive(createDefaultRuleSet())
  ruleSet.replace.enabled = true
  ruleSet.replace.searchText = 'old'
  const filters = ref<FilterCondition[]>([nameFilter])
  return { ruleSet, filters, ...useRuleFiles({ ruleSet, filters, refused: () => busy.running }) }
}

beforeEach(() => {
  vi.clearAllMocks()
})

describe('rule files', () => {
  it('saves the rules and filters to the path the save dialog answered', async () => {
    const { ruleSet, filters, saveRules } = page()
    vi.mocked(openDialog).mockResolvedValue('/home/u/set.quorrel-rules.json')
    await saveRules()
    expect(vi.mocked(openDialog).mock.calls[0]?.[0]).toMatchObject({ save: true, ruleFile: true })
    expect(writeRuleFile).toHaveBeenCalledWith(
      '/home/u/set.quorrel-rules.json',
      writeRuleFileText(ruleSet, filters.value),
    )
    expect(toast.success).toHaveBeenCalledWith('已保存规则：set.quorrel-rules.json')
  })

  it('names the file when the host cannot write it', async () => {
    const { saveRules } = page()
    vi.mocked(openDialog).mockResolvedValue('/ro/set.quorrel-rules.json')
    vi.mocked(writeRuleFile).mockRejectedValue('Permission denied (os error 13)')
    await saveRules()
    expect(toast.error).toHaveBeenCalledWith(
      '保存规则失败：set.quorrel-rules.json：Permission denied (os error 13)',
    )
  })

  it('replaces every rule and the filters with a loaded set', async () => {
    const { ruleSet, filters, loadRules } = page()
    const loaded = createDefaultRuleSet()
    loaded.insert.enabled = true
    loaded.insert.text = 'new'
    vi.mocked(openDialog).mockResolvedValue('C:\\rules\\mine.quorrel-rules.json')
    vi.mocked(readRuleFile).mockResolvedValue(writeRuleFileText(loaded, []))
    await loadRules()
    expect(vi.mocked(openDialog).mock.calls[0]?.[0]).toMatchObject({ ruleFile: true })
    expect(vi.mocked(openDialog).mock.calls[0]?.[0]).not.toHaveProperty('save')
    expect({ ...ruleSet }).toEqual(loaded)
    expect(filters.value).toEqual([])
    expect(toast.success).toHaveBeenCalledWith('已载入规则：mine.quorrel-rules.json')
  })

  it('turns "按表格顺序编号" on and off as the loaded file says', async () => {
    const { ruleSet, loadRules } = page()
    vi.mocked(openDialog).mockResolvedValue('/r/mine.quorrel-rules.json')
    for (const on of [true, false]) {
      const loaded = createDefaultRuleSet()
      loaded.numberByTableOrder = on
      vi.mocked(readRuleFile).mockResolvedValue(writeRuleFileText(loaded, []))
      await loadRules()
      expect(ruleSet.numberByTableOrder).toBe(on)
    }
  })

  it('neither saves nor loads while a run is in flight, nor takes a file read as one began', async () => {
    const busy = { running: true }
    const { ruleSet, saveRules, loadRules } = page(busy)
    vi.mocked(openDialog).mockResolvedValue('/r/mine.quorrel-rules.json')
    await saveRules()
    await loadRules()
    expect(openDialog).not.toHaveBeenCalled()

    busy.running = false
    const loaded = createDefaultRuleSet()
    loaded.insert.enabled = true
    vi.mocked(readRuleFile).mockImplementation(async () => {
      busy.running = true
      return writeRuleFileText(loaded, [])
    })
    await loadRules()
    expect(ruleSet.insert.enabled).toBe(false)
    expect(toast.success).not.toHaveBeenCalled()
    expect(toast.error).not.toHaveBeenCalled()
  })

  it.each([
    { bad: 'a file the host refuses', read: () => Promise.reject('文件大于 1 MiB') },
    { bad: 'a file of another format', read: async () => '{"format": "x", "version": 1}' },
    {
      bad: 'a nested __proto__',
      read: async () =>
        '{"format":"quorrel-rules","version":1,"rules":{"__proto__":{"__proto__":{}}},"filters":[]}',
    },
  ])('keeps the rules as they were after $bad, with one error toast', async ({ read }) => {
    const { ruleSet, filters, loadRules } = page()
    const before = JSON.stringify({ ruleSet, filters: filters.value })
    vi.mocked(openDialog).mockResolvedValue('/x/bad.quorrel-rules.json')
    vi.mocked(readRuleFile).mockImplementation(read)
    await loadRules()
    expect(JSON.stringify({ ruleSet, filters: filters.value })).toBe(before)
    expect(toast.error).toHaveBeenCalledTimes(1)
    expect(vi.mocked(toast.error).mock.calls[0]?.[0]).toMatch(
      /^无法载入规则：bad\.quorrel-rules\.json：/,
    )
    expect(toast.success).not.toHaveBeenCalled()
  })

  it('does nothing when a dialog is cancelled', async () => {
    const { saveRules, loadRules } = page()
    vi.mocked(openDialog).mockResolvedValue(null)
    await saveRules()
    await loadRules()
    expect(writeRuleFile).not.toHaveBeenCalled()
    expect(readRuleFile).not.toHaveBeenCalled()
    expect(toast.success).not.toHaveBeenCalled()
    expect(toast.error).not.toHaveBeenCalled()
  })

  it('says so in a toast when the dialog itself fails', async () => {
    const { loadRules } = page()
    vi.mocked(openDialog).mockRejectedValue(new Error('no dialog'))
    await loadRules()
    expect(toast.error).toHaveBeenCalledWith('无法载入规则：Error: no dialog')
  })
})
