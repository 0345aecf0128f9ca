// A command behind a flag: while the flag is held, a repeated request is
// dropped without a word (not queued). The flag is taken before the command
// first waits, so two requests never run together, and it is let go a while
// after the command has finished or failed, which keeps repeats apart.

export interface GuardFlag {
  held: boolean
}

export const guardFlag = (): GuardFlag => ({ held: false })

/**
 * Runs `action` unless `flag` is held; holds the flag meanwhile and lets it go
 * `releaseMs` after the action has settled. Resolves true when the action ran,
 * false when the request was dropped; a failure of the action is passed on.
 */
export async function runGuarded(
  flag: GuardFlag,
  action: () => unknown,
  releaseMs: number,
): Promise<boolean> {
  if (flag.held) return false
  flag.held = true
  try {
    await action()
  } finally {
    setTimeout(() => {
      flag.held = false
    }, releaseMs)
  }
  return true
}
