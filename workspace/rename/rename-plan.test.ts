import { describe, expect, it } from 'vitest'
import {
  classifyRefusal,
  IN_FLIGHT_LIMIT,
  planRenames,
  runRenamePlan,
  type RenameOutcome,
  type RenameRequest,
} from './rename-plan'

/**
 * A folder tree in memory that renames as the host does: never over an
 * existing name, with the host's error texts, and answering in an order of its
 * own choosing so that nothing relies on answers coming back in order.
 */
class FakeDisk {
  readonly files = new Map<string, string>()
  /** Files whose rename the system refuses. */
  readonly locked = new Set<string>()
  /** The folder ignores letter case: a name taken in any case is taken. */
  caseless = false
  inFlight = 0
  mostInFlight = 0
  sent = 0
  private turn = 0

  constructor(paths: string[]) {
    for (const path of paths) this.files.set(path, `content of ${path}`)
  }

  async rename(source: string, target: string): Promise<void> {
    this.sent++
    this.mostInFlight = Math.max(this.mostInFlight, ++this.inFlight)
    // Later calls sometimes overtake earlier ones.
    for (let i = 1 + ((this.turn++ * 7) % 3); i > 0; i--) await Promise.resolve()
    this.inFlight--
    const content = this.files.get(source)
    if (content === undefined) throw `源文件不存在: ${source}`
    const refused = (reason: string) => `重命名失败: ${source} -> ${target}, 错误: ${reason}`
    if (this.locked.has(source)) throw refused('Permission denied (os error 13)')
    if (this.taken(target, source)) throw refused('File exists (os error 17)')
    this.files.delete(source)
    this.files.set(target, content)
  }

  private taken(target: string, source: string): boolean {
    if (!this.caseless) return this.files.has(target)
    const folded = target.toLowerCase()
    return [...this.files.keys()].some((path) => path !== source && path.toLowerCase() === folded)
  }

  /** Every file as "name: content of its original path", sorted by name. */
  snapshot(): string[] {
    return [...this.files].map(([path, content]) => `${path}: ${content}`).sort()
  }
}

const request = (oldName: string, newName: string, path = '/d'): RenameRequest => ({
  path,
  oldName,
  newName,
})

let temporaries = 0
async function run(
  disk: FakeDisk,
  requests: RenameRequest[],
  temporaryName?: () => string,
  ignoresCase?: (folder: string) => boolean,
) {
  const renamed: number[] = []
  const outcomes = await runRenamePlan(requests, planRenames(requests, 'posix', ignoresCase), {
    rename: (from, to, settled) =>
      disk.rename(from, to).then(
        (answer) => settled(true, answer),
        (error: unknown) => settled(false, error),
      ),
    temporaryName: temporaryName ?? (() => `.tmp-${++temporaries}`),
    onRenamed: (i) => renamed.push(i),
  })
  return { outcomes, kinds: outcomes.map((o) => o.kind), renamed }
}

/** The disk after renaming, as a map from the new path to the original path. */
const contents = (disk: FakeDisk) =>
  Object.fromEntries([...disk.files].map(([path, content]) => [path, content.slice(11)]))

const numbered = (from: number, to: number) =>
  Array.from({ length: to - from + 1 }, (_, i) => `/d/${from + i}.jpg`)

describe('the rename plan', () => {
  it.each([
    {
      name: 'a swap',
      files: ['/d/a.txt', '/d/b.txt'],
      requests: [request('a.txt', 'b.txt'), request('b.txt', 'a.txt')],
      expected: { '/d/a.txt': '/d/b.txt', '/d/b.txt': '/d/a.txt' },
    },
    {
      name: 'a cycle of three',
      files: ['/d/a', '/d/b', '/d/c'],
      requests: [request('a', 'b'), request('b', 'c'), request('c', 'a')],
      expected: { '/d/b': '/d/a', '/d/c': '/d/b', '/d/a': '/d/c' },
    },
    {
      name: 'two independent chains',
      files: ['/d/1', '/d/2', '/e/1', '/e/2'],
      requests: [
        request('1', '2'),
        request('1', '2', '/e'),
        request('2', '3'),
        request('2', '3', '/e'),
      ],
      expected: { '/d/2': '/d/1', '/d/3': '/d/2', '/e/2': '/e/1', '/e/3': '/e/2' },
    },
    {
      name: 'a swap into a sub-folder and back',
      files: ['/d/a', '/d/s/a'],
      requests: [request('a', 's/a'), request('s/a', 'a')],
      expected: { '/d/s/a': '/d/a', '/d/a': '/d/s/a' },
    },
  ])('renames $name with every file under its new name', async ({ files, requests, expected }) => {
    const disk = new FakeDisk(files)
    const { kinds } = await run(disk, requests)
    expect(kinds).toEqual(requests.map(() => 'renamed'))
    expect(contents(disk)).toEqual(expected)
    expect([...disk.files.keys()].some((path) => path.includes('.tmp'))).toBe(false)
  })

  it.each([
    ['up', (i: number) => request(`${i}.jpg`, `${i + 1}.jpg`), 1, 100, 2],
    ['down', (i: number) => request(`${i}.jpg`, `${i - 1}.jpg`), 1, 100, 0],
  ])('shifts 1…100 by one %s without a refusal', async (_, shift, from, to, first) => {
    const disk = new FakeDisk(numbered(from, to))
    const requests = numbered(from, to).map((_, i) => shift(from + i))
    const { kinds, renamed } = await run(disk, requests)
    expect(kinds.every((kind) => kind === 'renamed')).toBe(true)
    expect(renamed).toHaveLength(100)
    expect(contents(disk)[`/d/${first}.jpg`]).toBe(`/d/${from}.jpg`)
    expect(Object.keys(contents(disk))).toHaveLength(100)
  })

  it.each([
    [50, 50],
    [2 * IN_FLIGHT_LIMIT + 5, IN_FLIGHT_LIMIT],
  ])(
    'of %i renames that wait for nothing, has %i on their way at once, and renames all',
    async (count, most) => {
      const disk = new FakeDisk(numbered(1, count))
      const { kinds } = await run(
        disk,
        numbered(1, count).map((_, i) => request(`${i + 1}.jpg`, `x${i + 1}.jpg`)),
      )
      expect(disk.mostInFlight).toBe(most)
      expect(kinds.filter((kind) => kind === 'renamed')).toHaveLength(count)
      expect(disk.files.has(`/d/x${count}.jpg`)).toBe(true)
    },
  )

  it('takes a chain on past the limit of renames on their way', async () => {
    // Independent renames fill the limit first; the chain's links wait behind them.
    const count = IN_FLIGHT_LIMIT + 100
    const independent = numbered(1, count).map((_, i) => request(`${i + 1}.jpg`, `x${i + 1}.jpg`))
    const chain = [request('c1', 'c2'), request('c2', 'c3'), request('c3', 'c4')]
    const disk = new FakeDisk([...numbered(1, count), '/d/c1', '/d/c2', '/d/c3'])
    const { kinds } = await run(disk, [...independent, ...chain])
    expect(kinds.every((kind) => kind === 'renamed')).toBe(true)
    expect(contents(disk)['/d/c4']).toBe('/d/c3')
    expect(contents(disk)['/d/c2']).toBe('/d/c1')
    expect(disk.mostInFlight).toBeLessThanOrEqual(IN_FLIGHT_LIMIT)
  })

  it('stops only the chain behind a refused link; the rest goes on', async () => {
    const disk = new FakeDisk(['/d/1', '/d/2', '/d/3', '/d/4', '/d/x'])
    disk.locked.add('/d/3')
    const { outcomes, kinds } = await run(disk, [
      request('1', '2'),
      request('2', '3'),
      request('3', '4x'), // refused by the system
      request('4', '5'),
      request('x', 'y'),
    ])
    expect(kinds).toEqual(['blocked', 'blocked', 'refused', 'renamed', 'renamed'])
    expect(outcomes[1]).toEqual({ kind: 'blocked', waitedFor: 2 })
    expect(outcomes[0]).toEqual({ kind: 'blocked', waitedFor: 1 })
    expect(disk.snapshot()).toEqual([
      '/d/1: content of /d/1',
      '/d/2: content of /d/2',
      '/d/3: content of /d/3',
      '/d/5: content of /d/4',
      '/d/y: content of /d/x',
    ])
  })

  it('refuses the second of two renames to one name and keeps both files', async () => {
    const disk = new FakeDisk(['/d/a', '/d/b'])
    const { kinds } = await run(disk, [request('a', 'same'), request('b', 'same')])
    expect([...kinds].sort()).toEqual(['renamed', 'targetTaken'])
    expect(disk.files.size).toBe(2)
  })

  it('leaves a file whose new name is taken on disk by a file outside the batch', async () => {
    const disk = new FakeDisk(['/d/a', '/d/taken'])
    const { outcomes } = await run(disk, [request('a', 'taken')])
    expect(outcomes[0]).toMatchObject({ kind: 'targetTaken' })
    expect(disk.snapshot()).toEqual(['/d/a: content of /d/a', '/d/taken: content of /d/taken'])
  })

  it('treats names that differ only in letter case as different names', async () => {
    const disk = new FakeDisk(['/d/a', '/d/A'])
    const requests = [request('a', 'B'), request('A', 'b')]
    expect(planRenames(requests, 'posix').every((step) => step.after === null)).toBe(true)
    const { kinds } = await run(disk, requests)
    expect(kinds).toEqual(['renamed', 'renamed'])
  })

  it('picks another temporary name when the first one exists on disk', async () => {
    const disk = new FakeDisk(['/d/a', '/d/b', '/d/.tmp-taken'])
    const names = ['.tmp-taken', '.tmp-free']
    const { kinds } = await run(
      disk,
      [request('a', 'b'), request('b', 'a')],
      () => names.shift() as string,
    )
    expect(kinds).toEqual(['renamed', 'renamed'])
    expect(contents(disk)).toEqual({
      '/d/a': '/d/b',
      '/d/b': '/d/a',
      '/d/.tmp-taken': '/d/.tmp-taken',
    })
  })

  it('brings a parked file back to its own name when its cycle cannot finish', async () => {
    const disk = new FakeDisk(['/d/a', '/d/b', '/d/c'])
    disk.locked.add('/d/c')
    const { kinds } = await run(disk, [request('a', 'b'), request('b', 'c'), request('c', 'a')])
    expect(kinds.filter((kind) => kind === 'renamed')).toEqual([])
    expect(disk.snapshot()).toEqual([
      '/d/a: content of /d/a',
      '/d/b: content of /d/b',
      '/d/c: content of /d/c',
    ])
  })

  it('names the temporary name of a file that can go neither on nor back', async () => {
    const disk = new FakeDisk(['/d/a', '/d/b', '/d/c'])
    disk.locked.add('/d/b') // b can neither take c's name nor give up its own
    const { outcomes } = await run(disk, [request('a', 'b'), request('b', 'c'), request('c', 'a')])
    const parked = outcomes.find((o) => o.kind === 'parked') as Extract<
      RenameOutcome,
      { kind: 'parked' }
    >
    expect(parked).toBeDefined()
    expect(disk.files.get(`/d/${parked.temporaryName}`)).toMatch(/^content of \/d\/[abc]$/)
    expect(disk.files.size).toBe(3)
  })

  it.each([
    ['first', 0],
    ['middle', 50_000],
    ['last', 99_999],
  ])(
    'ends a chain of 100,000 links whose %s link is refused, with every outcome',
    async (_, refused) => {
      const count = 100_000
      const names = Array.from({ length: count + 1 }, (_, i) => `/d/${i}`)
      // Each file i goes to i + 1; the file at `count` is on disk but not in the batch.
      const disk = new FakeDisk(names)
      disk.locked.add(`/d/${refused}`)
      const requests = names.slice(0, count).map((_, i) => request(`${i}`, `${i + 1}`))
      const { kinds } = await run(disk, requests)
      expect(kinds).toHaveLength(count)
      expect(kinds.every((kind) => kind !== undefined)).toBe(true)
      // The last link is taken by the file outside the batch, so nothing moves at all.
      expect(kinds[count - 1]).toBe(refused === count - 1 ? 'refused' : 'targetTaken')
      expect(kinds.filter((kind) => kind === 'renamed')).toHaveLength(0)
      expect(disk.files.size).toBe(count + 1)
    },
    60_000,
  )

  it('waits for a name that differs only in letter case where the folder ignores case', async () => {
    const disk = new FakeDisk(['/d/x', '/d/photo_1'])
    const requests = [request('x', 'Photo_1'), request('photo_1', 'Photo_2')]
    const caseless = (folder: string) => folder === '/d/'
    const plan = planRenames(requests, 'posix', caseless)
    expect(plan[0]?.after).toBe(1)
    disk.caseless = true
    const { kinds } = await run(disk, requests, undefined, caseless)
    expect(kinds).toEqual(['renamed', 'renamed'])
    expect(contents(disk)).toEqual({ '/d/Photo_1': '/d/x', '/d/Photo_2': '/d/photo_1' })
  })

  it('renames a file to its own name in another letter case without waiting for itself', async () => {
    const requests = [request('photo.JPG', 'photo.jpg')]
    expect(planRenames(requests, 'posix', () => true)).toEqual([
      { kind: 'rename', request: 0, after: null },
    ])
  })

  it('moves a file into a sub-folder and back along the exact reverse', async () => {
    const disk = new FakeDisk(['/d/a.txt', '/d/sub/keep'])
    expect((await run(disk, [request('a.txt', 'sub/a_m.txt')])).kinds).toEqual(['renamed'])
    expect(contents(disk)['/d/sub/a_m.txt']).toBe('/d/a.txt')
    expect((await run(disk, [request('sub/a_m.txt', 'a.txt')])).kinds).toEqual(['renamed'])
    expect(contents(disk)['/d/a.txt']).toBe('/d/a.txt')
  })

  it('has nothing to do for an empty batch', async () => {
    expect((await run(new FakeDisk([]), [])).outcomes).toEqual([])
  })
})

describe('classifyRefusal', () => {
  it.each([
    ['源文件不存在: /d/a', 'sourceMissing'],
    ['重命名失败: /d/a -> /d/b, 错误: File exists (os error 17)', 'targetTaken'],
    [
      '重命名失败: C:\\a -> C:\\b, 错误: 当文件已存在时，无法创建该文件。 (os error 183)',
      'targetTaken',
    ],
    ['重命名失败: /d/a -> /d/b, 错误: Permission denied (os error 13)', 'refused'],
    ['重命名失败: /d/a -> /x, 错误: 新名称不能离开文件所在的文件夹', 'refused'],
  ])('sorts %s as %s', (error, kind) => {
    expect(classifyRefusal(error)).toEqual({ kind, error })
  })
})
