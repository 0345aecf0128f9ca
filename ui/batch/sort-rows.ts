import type { SortConfig } from '@workspace/batch-page'
import type { PreviewRow } from '@workspace/types'

type SortValue = string | number

const valueOf = (row: PreviewRow, prop: string): SortValue =>
  (row[prop as keyof PreviewRow] as SortValue | undefined) ?? ''

/**
 * The loaded rows in the order of the sorted column: text by its UTF-16 code
 * units, numbers by value, a missing value as empty text. Rows with equal
 * values keep their preview order.
 */
export function sortRows(rows: readonly PreviewRow[], sort: SortConfig): readonly PreviewRow[] {
  const { prop, order } = sort
  if (!prop || !order) return rows
  const direction = order === 'descending' ? -1 : 1
  return rows.slice().sort((a, b) => {
    const left = valueOf(a, prop)
    const right = valueOf(b, prop)
    if (left === right) return 0
    return (left > right ? 1 : -1) * direction
  })
}
