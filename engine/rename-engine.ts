import { ConversionCache, convertName } from './conversion/character-conversion'
import { cleanScriptCode, fallbackModifyTime, scriptFunctionBody } from './custom-script-rule'
import { getFileNameParts } from './file-name'
import { insertAt, insertPiece } from './insert-rule'
import { padDigitGroup } from './padding-rule'
import type { CleanedValue, MediaMetadata, MetadataField, NameSystem } from './metadata'
import { CompiledRegexRule } from './regex-rule'
import { applyReplace, compileSpecificPattern } from './replace-rule'
import type { RuleSet } from './rule-set'
import { compileScriptFunction, runScriptFunction } from './script-sandbox'
import {
  expandForFile,
  parsedTemplateUsesMetadata,
  parseTemplate,
  type MetadataNotes,
  type ParsedTemplate,
} from './template'

/** One file's new name, with what its metadata lacked and what of it was cleaned. */
export interface FileOutcome {
  /** The new name; the current name, unchanged, when `missing` is not empty. */
  newName: string
  /** The metadata fields the template needs that the file lacks (see missingMetadataText). */
  missing: readonly MetadataField[]
  /** Text values whose characters that no file name may hold were removed. */
  cleaned: readonly CleanedValue[]
  /** Why "修复乱码" left the name as it was, when it did. */
  unrepaired?: string
}

const NOTHING_MET: readonly never[] = Object.freeze([])

export interface RenameEngineOptions {
  /** Whose file names the metadata's text must fit; Windows, the stricter, when not given. */
  nameSystem?: NameSystem
  /**
   * Where the character conversions keep their results; a caller that keeps one from pass to
   * pass converts each distinct input once. The engine keeps its own when not given.
   */
  conversionCache?: ConversionCache
}

/** Whether a rule set's naming template is on and reads the files' metadata. */
export function ruleSetUsesMetadata(rules: RuleSet): boolean {
  return rules.newName.enabled && parsedTemplateUsesMetadata(parseTemplate(rules.newName.template))
}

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
  /** Where the template reports what the file in hand met; empty between files. */
  private notes: MetadataNotes = { missing: [], cleaned: [] }
  /** The name the character conversions were last given, for their note on it. */
  private converted: string | null = null

  private readonly nameSystem: NameSystem
  private readonly conversionCache: ConversionCache

  constructor(rules: RuleSet, options: RenameEngineOptions = {}) {
    this.rules = rules
    this.nameSystem = options.nameSystem ?? 'windows'
    this.conversionCache = options.conversionCache ?? new ConversionCache()
  }

  /**
   * The new name of the file `name` at position `index` of the list being computed, last
   * modified at `lastModified` (milliseconds since the epoch), with `metadata` as the host read
   * it (none when not read). Runs the enabled rules in the order replace, insert, padding, regex,
   * script, template, character conversion. A file that lacks a metadata value the template needs keeps its name.
   * Throws when the regex pattern is not valid or a date pattern asks for a field that is not
   * written; the caller then abandons the pass.
   */
  processFileName(
    name: string,
    index: number,
    lastModified: number,
    metadata?: MediaMetadata | null,
  ): string {
    return this.runRules(name, index, lastModified, metadata ?? null, null)
  }

  /**
   * As processFileName, and tells which metadata values the file lacks (it then keeps its name)
   * and which text values were cleaned for the name.
   */
  processFile(
    name: string,
    index: number,
    lastModified: number,
    metadata?: MediaMetadata | null,
  ): FileOutcome {
    // Most files meet nothing worth a note: one record serves them all, and a file that does
    // takes its notes away with it.
    let notes = this.notes
    // Left by a file whose rules threw.
    if (notes.missing.length > 0 || notes.cleaned.length > 0) {
      notes = this.notes = { missing: [], cleaned: [] }
    }
    this.converted = null
    const newName = this.runRules(name, index, lastModified, metadata ?? null, notes)
    const unrepaired =
      this.converted !== null && this.rules.convert.repairEnabled
        ? this.conversionCache.unrepairedReason(this.converted)
        : undefined
    if (notes.missing.length === 0 && notes.cleaned.length === 0) {
      if (unrepaired !== undefined) {
        return { newName, missing: NOTHING_MET, cleaned: NOTHING_MET, unrepaired }
      }
      return { newName, missing: NOTHING_MET, cleaned: NOTHING_MET }
    }
    this.notes = { missing: [], cleaned: [] }
    return { newName, missing: notes.missing, cleaned: notes.cleaned, unrepaired }
  }

  private runRules(
    name: string,
    index: number,
    lastModified: number,
    metadata: MediaMetadata | null,
    notes: MetadataNotes | null,
  ): string {
    const rules = this.rules
    let current = name
    if (rules.replace.enabled) current = this.processReplaceRule(current)
    if (rules.insert.enabled) current = this.processInsert(current, index)
    if (rules.sequence.enabled) current = this.processSequence(current)
    if (rules.regex.enabled) current = this.processRegexRule(current)
    if (rules.customJS.enabled) current = this.processCustomJSRule(current, index, lastModified)
    if (rules.newName.enabled) {
      const named = this.expandNewName(current, index, lastModified, metadata, notes)
      // A name with a part missing would be wrong: the file stays as it is.
      if (named === null) return name
      current = named
    }
    if (rules.convert.enabled) {
      this.converted = current
      current = this.processConvert(current, index)
    }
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
    // The name itself when the search finds nothing: the character conversion that may follow
    // knows it from the pass before by its identity, without reading it.
    if (changed === a) return name
    return rule.processExt ? changed : changed + extension
  }

  /**
   * The character conversions (the editor's "字符转换"), on the name the other rules made.
   * Throws ConversionNotReadyError when a switched-on conversion's dictionary is not loaded.
   * `index` is the file's position, as processFileName has it.
   */
  processConvert(name: string, index: number): string {
    const rule = this.rules.convert
    if (!rule.enabled) return name
    return convertName(name, rule, this.nameSystem, this.conversionCache, index)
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
   * A name that lacks a metadata value the template needs, with no fallback, is returned
   * unchanged. Throws when a date or time placeholder asks for a field that is not written.
   */
  processNewName(
    name: string,
    index: number,
    lastModified: number,
    metadata?: MediaMetadata | null,
  ): string {
    if (!this.rules.newName.enabled) return name
    return this.expandNewName(name, index, lastModified, metadata ?? null, null) ?? name
  }

  /** The template's name for a file; null when the file lacks a value the template needs. */
  private expandNewName(
    name: string,
    index: number,
    lastModified: number,
    metadata: MediaMetadata | null,
    notes: MetadataNotes | null,
  ): string | null {
    const rule = this.rules.newName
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
      metadata,
      nameSystem: this.nameSystem,
      notes,
    })
    if (expanded === null) return null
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
