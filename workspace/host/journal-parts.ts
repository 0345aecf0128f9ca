// A long batch plan goes to the journal in parts, each a message of its own:
// one message of a million files took the page about half a second to write
// out and the host as long to read, both on their windows' threads.

/** Files of the plan in one part sent ahead of the begin, at most. */
export const JOURNAL_PART_FILES = 50_000

export interface JournalFilesMessage {
  command: 'journal_plan_part' | 'journal_begin'
  args: Record<string, unknown>
}

/**
 * The messages that journal a plan of `files`, in the order to send them:
 * parts of JOURNAL_PART_FILES files named by `batch`, then the begin with
 * the rest and everything else of the plan (`rest`). A plan of one part is
 * one begin.
 */
export function journalMessages<File>(
  files: readonly File[],
  rest: Record<string, unknown>,
  batch: string,
): JournalFilesMessage[] {
  if (files.length <= JOURNAL_PART_FILES) {
    return [{ command: 'journal_begin', args: { ...rest, files } }]
  }
  const ahead = Math.floor((files.length - 1) / JOURNAL_PART_FILES) * JOURNAL_PART_FILES
  const messages: JournalFilesMessage[] = []
  for (let start = 0; start < ahead; start += JOURNAL_PART_FILES) {
    const part = files.slice(start, start + JOURNAL_PART_FILES)
    messages.push({ command: 'journal_plan_part', args: { batch, files: part } })
  }
  messages.push({
    command: 'journal_begin',
    args: { ...rest, batch, partFiles: ahead, files: files.slice(ahead) },
  })
  return messages
}

/** A name for one batch's parts that no other batch of any load of the page has. */
export function freshBatchName(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(8))
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')
}
