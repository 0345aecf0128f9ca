/** The text of a failure as the user sees it: the host's own text, or "Error: ..." for a thrown error. */
export const errorText = (error: unknown): string => String(error)
