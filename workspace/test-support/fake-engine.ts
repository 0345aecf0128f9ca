// A stand-in for the rename engine in the workspace's tests: the insert rule
// puts the running number before the name, an enabled regex rule with an
// unbalanced "(" fails the way an invalid pattern does, and an enabled script
// rule takes 5 ms on every name, as a slow user script would.

import type { MediaMetadata, RuleSet } from '@engine/index'
import { RenameEngine } from '../../engine/rename-engine'

export class FakeRenameEngine {
  static built = 0
  /** Names processed by engines with the script rule on. */
  static slowNames = 0

  constructor(readonly rules: RuleSet) {
    FakeRenameEngine.built++
  }

  /** The naming template is the real engine's, so that metadata reaches names as it does on the page. */
  processFile(name: string, index: number, lastModified: number, metadata?: MediaMetadata | null) {
    if (this.rules.newName.enabled) {
      return new RenameEngine(this.rules, { nameSystem: 'posix' }).processFile(
        name,
        index,
        lastModified,
        metadata,
      )
    }
    return { newName: this.processFileName(name, index), missing: [], cleaned: [] }
  }

  processFileName(name: string, index: number): string {
    if (this.rules.regex.enabled && this.rules.regex.pattern === '(') {
      throw new SyntaxError('Invalid regular expression: /(/: Unterminated group')
    }
    if (this.rules.customJS.enabled) {
      FakeRenameEngine.slowNames++
      const until = performance.now() + 5
      while (performance.now() < until) {
        // a script at work
      }
      return `${this.rules.customJS.code}${name}`
    }
    return this.rules.insert.enabled ? `${index + 1}_${name}` : name
  }
}
