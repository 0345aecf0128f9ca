// A stand-in for the rename engine in the workspace's tests: the insert rule
// puts the running number before the name, and an enabled regex rule with an
// unbalanced "(" fails the way an invalid pattern does.

import type { RuleSet } from '@engine/index'

export class FakeRenameEngine {
  static built = 0

  constructor(readonly rules: RuleSet) {
    FakeRenameEngine.built++
  }

  processFileName(name: string, index: number): string {
    if (this.rules.regex.enabled && this.rules.regex.pattern === '(') {
      throw new SyntaxError('Invalid regular expression: /(/: Unterminated group')
    }
    return this.rules.insert.enabled ? `${index + 1}_${name}` : name
  }
}
