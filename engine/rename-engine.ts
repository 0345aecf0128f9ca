import { cleanScriptCode, fallbackModifyTime, scriptFunctionBody } from './custom-script-rule'
import { getFileNameParts } from './file-name'
import { insertAt, insertPiece } from './insert-rule'
import { padDigitGroup } from './padding-rule'
import { CompiledRegexRule } from './regex-rule'
import { applyReplace, compileSpecificPattern } from './replace-rule'
import type { RuleSet } from './rule-set'
import { compileScriptFunction, runScriptFunction } from './script-sandbox'
import { expandForFile, parseTemplate, type ParsedTemplate } from './template'

/**
 * Computes new file names under a rule set. The preview builds one engine per pass; the engine
 * reads `rules` at every call, and what it compiles from them (search patterns, the regular
 * expression, the template, the script) is kept only while the fields it came from are unchanged.
 */
export class RenameEngine {
  rules: RuleSet

  private specific: { searchText: string; ignoreCase: boolean; pattern: RegExp } | null = null
  private regex: CompiledRegexRule | null = null
  private template: { text: string; parsed: ParsedTemplate } | null = null
  private script: { code: string; body: string } | null = null
  /** Set once a script was stopped (time limit, memory): the rest of the pass leaves names alone. */
  private scriptStopped = false

  constructor(rules: RuleSet) {
    this.rules = rules
  }

  /**
   * The new name of the file `name` at position `index` of the list being computed, last
   * modified at `lastModified` (milliseconds since the epoch). Runs the enabled rules in the
   * order replace, insert, padding, regex, script, template. Throws when the regex pattern is not
   * valid or a date pattern asks for a field that is not written; the caller then abandons the
   * pass.
   */
  processFileName(name: string, index: number, lastModified: number): string {
    const rules = this.rules
    let current = name
    if (rules.replace.enabled) current = this.processReplaceRule(current)
    if (rules.insert.enabled) current = this.processInsert(current, index)
    if (rules.sequence.enabled) current = this.processSequence(current)
    if (rules.regex.enabled) current = this.processRegexRule(current)
    if (rules.customJS.enabled) current = this.processCustomJSRule(current, index, lastModified)
    if (rules.newName.enabled) current = this.processNewName(current, index, lastModified)
    // The preview keeps every new name of a pass. Reading a character makes V8 store a name built
    // by concatenation as one flat string, so the pieces it was built from die young instead of
    // being kept, and copied by the collector, as long as the name.
    current.charCodeAt(0)
    return current
  }

  /** The replace rule (the editor's "删除/替换字符"). */
  processReplaceRule(name: string): string {
    const rule = this.rules.replace
    if (!rule.enabled) return name
    const { name: base, extension } = getFileNameParts(name)
    const a = rule.processExt ? name : base
    let specific = this.specific
    if (
      specific === null ||
      specific.searchText !== rule.searchText ||
      specific.ignoreCase !== rule.ignoreCase
    ) {
      specific = {
        searchText: rule.searchText,
        ignoreCase: rule.ignoreCase,
        pattern: compileSpecificPattern(rule.searchText, rule.ignoreCase),
      }
      this.specific = specific
    }
    const changed = applyReplace(a, rule, specific.pattern)
    return rule.processExt ? changed : changed + extension
  }

  /** The insert rule (the editor's "新增/插入字符"). */
  processInsert(name: string, index: number): string {
    const rule = this.rules.insert
    if (!rule.enabled) return name
    const { name: base, extension } = getFileNameParts(name)
    const v = rule.processExt ? name : base
    const changed = insertAt(v, insertPiece(rule, index), rule)
    return rule.processExt ? changed : changed + extension
  }

  /**
   * Digit-group padding (the editor's "序号补齐"). It always works on the base name and keeps
   * the extension, whatever `processExt` says.
   */
  processSequence(name: string): string {
    const rule = this.rules.sequence
    if (!rule.enabled) return name
    const { name: base, extension } = getFileNameParts(name)
    return padDigitGroup(base, rule) + extension
  }

  /**
   * The regex rule (the editor's "正则替换"). It always works on the whole name, extension
   * included, whatever `processExt` says. Throws when the pattern is not valid.
   */
  processRegexRule(name: string): string {
    const rule = this.rules.regex
    if (!rule.enabled) return name
    let regex = this.regex
    if (regex === null || !regex.matches(rule)) {
      regex = new CompiledRegexRule(rule.pattern, rule.useGlobal, rule.ignoreCase)
      this.regex = regex
    }
    return regex.replace(name, rule.replacement)
  }

  /**
   * The naming template rule (the editor's "全新命名"). A `lastModified` of 0 stands for "now".
   * Throws when a date or time placeholder asks for a field that is not written.
   */
  processNewName(name: string, index: number, lastModified: number): string {
    const rule = this.rules.newName
    if (!rule.enabled) return name
    let template = this.template
    if (template === null || template.text !== rule.template) {
      template = { text: rule.template, parsed: parseTemplate(rule.template) }
      this.template = template
    }
    const { name: baseName, extension } = getFileNameParts(name)
    const fileExt = extension.slice(1)
    const expanded = expandForFile(template.parsed, {
      baseName,
      fileExt,
      index,
      lastModified: lastModified || Date.now(),
    })
    return !rule.processExt && fileExt !== '' ? expanded + '.' + fileExt : expanded
  }

  /**
   * The custom script rule (the editor's "自定义JS"). The script's errors never fail the call:
   * they go to the diagnostic console and the name stays. `modifyTime` is `lastModified` when one
   * is given; `size` is 0, since the engine is not told the size.
   */
  processCustomJSRule(name: string, index: number, lastModified = 0): string {
    const rule = this.rules.customJS
    if (!rule.enabled || rule.code === '' || this.scriptStopped) return name

    let script = this.script
    if (script === null || script.code !== rule.code) {
      script = { code: rule.code, body: scriptFunctionBody(cleanScriptCode(rule.code)) }
      this.script = script
    }
    const compiled = compileScriptFunction(script.body)
    if (!compiled.ok) {
      console.error('自定义JS处理错误:', compiled.message)
      return name
    }

    const { name: base, extension } = getFileNameParts(name)
    const outcome = runScriptFunction(compiled.handle, {
      name: rule.processExt ? name : base,
      nameWithoutExt: base,
      extension,
      modifyTime: lastModified || fallbackModifyTime(),
      size: 0,
      index,
    })
    switch (outcome.kind) {
      case 'value':
        return rule.processExt ? outcome.text : outcome.text + extension
      case 'falsy':
        return name
      case 'error':
        console.error('自定义JS处理错误:', outcome.message)
        return name
      case 'stopped':
        this.scriptStopped = true
        console.error('自定义JS处理错误:', `${outcome.message}；本次预览中其余文件的名称保持不变`)
        return name
    }
  }
}
