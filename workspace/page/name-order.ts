// Natural order of names for the file table's sort ("自然排序"): numbers compare by value and
// Chinese by its reading, as the web view's ICU collates Chinese (第2集 before 第10集, file2
// before file10, 北京 before 重庆). Names the collator finds equal (file01 and file1) fall back to
// code-unit order, so the order never depends on where the rows started.

const collator = new Intl.Collator('zh', { numeric: true })

export function compareNaturally(a: string, b: string): number {
  return collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0)
}
