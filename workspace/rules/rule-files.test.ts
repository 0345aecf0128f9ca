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

function page() {
  const ruleSet = reactive(createDefaultRuleSet())
  ruleSet.replace.enabled = true
  ruleSet.replace.searchText = 'old'
  const filters = ref<FilterCondition[]>([nameFilter])
  return { ruleSet, filters, ...useRuleFiles({ ruleSet, filters }) }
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

  it.each([
    { bad: 'a file the host refuses', read: () => Promise.reject('文件大于 1 MiB') },
    { bad: 'a file of another format', read: async () => '{"format": "x", "version": 1}' },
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
})
