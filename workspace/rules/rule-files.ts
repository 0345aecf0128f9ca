// "保存规则…" and "载入规则…": the page's rule set and filters to and from a
// file that the user picks in the native dialogs. The host reads and writes
// only the path its dialog answered.

import type { Ref } from 'vue'
import type { RuleSet } from '@engine/index'
import { homeDir, openDialog, readRuleFile, writeRuleFile } from '../host'
import { errorText } from '../errors'
import { toast } from '../page/toast'
import type { FilterCondition } from '../types'
import {
  RULE_FILE_DIALOG_FILTER,
  readRuleFileText,
  writeRuleFileText,
  type RuleFileContent,
} from './rule-file'

export interface RuleFileOptions {
  ruleSet: RuleSet
  filters: Ref<FilterCondition[]>
  /**
   * Whether a run is in flight: then both are refused without a word, since
   * a batch waiting for its preview would take rules loaded after its click.
   */
  refused?: () => boolean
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

export function useRuleFiles({ ruleSet, filters, refused = () => false }: RuleFileOptions) {
  async function saveRules(): Promise<void> {
    if (refused()) return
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
    if (refused()) return
    let name = ''
    try {
      const path = onePath(
        await openDialog({
          ruleFile: true,
          defaultPath: await dialogStart(),
          filters: [RULE_FILE_DIALOG_FILTER],
        }),
      )
      if (!path || refused()) return
      name = fileNameOf(path)
      const reading = readRuleFileText(await readRuleFile(path))
      if (refused()) return
      if (!reading.ok) {
        toast.error(`无法载入规则：${name}：${reading.reason}`)
        return
      }
      take(reading.content)
      lastRuleFile = path
      toast.success(`已载入规则：${name}`)
    } catch (error) {
      toast.error(`无法载入规则：${name ? `${name}：` : ''}${errorText(error)}`)
    }
  }

  function take(content: RuleFileContent): void {
    // Field by field into the page's own records, which the editors and the preview watch.
    const loaded = content.ruleSet
    for (const rule of Object.keys(loaded) as (keyof RuleSet)[]) {
      const value = loaded[rule]
      if (typeof value === 'object') Object.assign(ruleSet[rule], value)
      else (ruleSet as unknown as Record<string, unknown>)[rule] = value
    }
    filters.value = content.filters
  }

  return { saveRules, loadRules }
}

export type RuleFiles = ReturnType<typeof useRuleFiles>
