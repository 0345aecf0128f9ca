// "保存规则…" and "载入规则…": the page's rule set and filters to and from a
// file that the user picks in the native dialogs. The host reads and writes
// only the path its dialog answered.

import type { Ref } from 'vue'
import type { RuleSet } from '@engine/index'
import { homeDir, openDialog, readRuleFile, writeRuleFile } from '../host'
import { errorText } from '../errors'
import { toast } from '../page/toast'
import type { FilterCondition } from '../types'
import { RULE_FILE_DIALOG_FILTER, readRuleFileText, writeRuleFileText } from './rule-file'

export interface RuleFileOptions {
  ruleSet: RuleSet
  filters: Ref<FilterCondition[]>
}

/** The last name of a path, with either separator. */
export const fileNameOf = (path: string): string => path.split(/[/\\]/).pop() ?? path

/** Where the dialogs open: the rule file used last in this run, or the home folder. */
let lastRuleFile: string | undefined

async function dialogStart(): Promise<string> {
  return lastRuleFile ?? (await homeDir())
}

function onePath(answer: string | string[] | null): string | null {
  if (Array.isArray(answer)) return answer[0] ?? null
  return answer
}

export function useRuleFiles({ ruleSet, filters }: RuleFileOptions) {
  async function saveRules(): Promise<void> {
    const path = onePath(
      await openDialog({
        save: true,
        ruleFile: true,
        defaultPath: await dialogStart(),
        filters: [RULE_FILE_DIALOG_FILTER],
      }),
    )
    if (!path) return
    const name = fileNameOf(path)
    try {
      await writeRuleFile(path, writeRuleFileText(ruleSet, filters.value))
      lastRuleFile = path
      toast.success(`已保存规则：${name}`)
    } catch (error) {
      toast.error(`保存规则失败：${name}：${errorText(error)}`)
    }
  }

  async function loadRules(): Promise<void> {
    const path = onePath(
      await openDialog({
        ruleFile: true,
        defaultPath: await dialogStart(),
        filters: [RULE_FILE_DIALOG_FILTER],
      }),
    )
    if (!path) return
    const name = fileNameOf(path)
    let text: string
    try {
      text = await readRuleFile(path)
    } catch (error) {
      toast.error(`无法载入规则：${name}：${errorText(error)}`)
      return
    }
    const reading = readRuleFileText(text)
    if (!reading.ok) {
      toast.error(`无法载入规则：${name}：${reading.reason}`)
      return
    }
    // Field by field into the page's own records, which the editors and the preview watch.
    const loaded = reading.content.ruleSet
    for (const rule of Object.keys(loaded) as (keyof RuleSet)[]) {
      Object.assign(ruleSet[rule], loaded[rule])
    }
    filters.value = reading.content.filters
    lastRuleFile = path
    toast.success(`已载入规则：${name}`)
  }

  return { saveRules, loadRules }
}

export type RuleFiles = ReturnType<typeof useRuleFiles>
