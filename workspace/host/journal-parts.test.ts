import { describe, expect, it } from 'vitest'
import { JOURNAL_PART_FILES, freshBatchName, journalMessages } from './journal-parts'

const PART = JOURNAL_PART_FILES
const numbers = (count: number) => Array.from({ length: count }, (_, i) => i)

describe('journalMessages', () => {
  it.each([
    [0, [], 0],
    [PART, [], PART],
    [PART + 1, [PART], 1],
    [2 * PART, [PART], PART],
    [2 * PART + 7, [PART, PART], 7],
  ])(
    'sends a plan of %i files in parts of %j, the begin carrying %i',
    (count, partSizes, ownFiles) => {
      const files = numbers(count)
      const messages = journalMessages(files, { kind: 'undo', order: [1] }, 'b1')
      const parts = messages.slice(0, -1)
      const begin = messages[messages.length - 1]!
      expect(parts.map((m) => m.command)).toEqual(partSizes.map(() => 'journal_plan_part'))
      expect(parts.map((m) => (m.args.files as number[]).length)).toEqual(partSizes)
      expect(parts.every((m) => m.args.batch === 'b1')).toBe(true)
      expect(begin.command).toBe('journal_begin')
      expect(begin.args).toMatchObject({ kind: 'undo', order: [1] })
      expect((begin.args.files as number[]).length).toBe(ownFiles)
      // Every file once, in order, across the parts and the begin.
      expect([...parts, begin].flatMap((m) => m.args.files as number[])).toEqual(files)
      if (partSizes.length === 0) expect(begin.args).not.toHaveProperty('batch')
      else expect(begin.args).toMatchObject({ batch: 'b1', partFiles: count - ownFiles })
    },
  )

  it('names each batch afresh', () => {
    expect(freshBatchName()).toMatch(/^[0-9a-f]{16}$/)
    expect(freshBatchName()).not.toBe(freshBatchName())
  })
})
