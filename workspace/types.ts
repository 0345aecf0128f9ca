// The records that travel through the batch page: a file of the list, its
// preview row, the filters that narrow the list and the renames of a batch.

/** One file of the list. Its full path is `path` + "/" + `name`; its identity is `fileKey`. */
export interface FileEntry {
  readonly name: string
  readonly path: string
  readonly size: number
  readonly lastModified: number
}

/** A file that passes the filters, with the name the rules give it. */
export interface PreviewRow extends FileEntry {
  readonly newName: string
}

/** A row is changed (affected) when its new name differs from its name. */
export const isChanged = (row: PreviewRow): boolean => row.newName !== row.name

export type FilterType = 'include' | 'exclude'
export type FilterField = 'name' | 'extension' | 'size' | 'lastModified'
export type FilterConditionKind =
  | 'contains'
  | 'notContains'
  | 'startsWith'
  | 'endsWith'
  | 'equals'
  | 'gt'
  | 'gte'
  | 'lt'
  | 'lte'
  | 'between'
  | 'after'
  | 'before'
export type SizeUnit = 'B' | 'KB' | 'MB' | 'GB' | 'TB'

export interface FilterCondition {
  type: FilterType
  field: FilterField
  condition: FilterConditionKind
  value: string
  ignoreCase?: boolean
  /** Only for "size"; null while the number box is empty. */
  sizeValue?: number | null
  sizeUnit?: SizeUnit
  /** Only for "lastModified": local times "YYYY-MM-DD HH:mm:ss", or "". */
  startDate?: string | null
  endDate?: string | null
}

/** One renamed file. */
export interface RenameRecord {
  readonly oldName: string
  readonly newName: string
  readonly path: string
}

/** The renames of one executed batch, in preview order. */
export type RenameOperation = readonly RenameRecord[]
