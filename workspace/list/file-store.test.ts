import { beforeEach, describe, expect, it } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useFileStore } from './file-store'
import { useHistoryStore } from '../rename/history-store'

beforeEach(() => setActivePinia(createPinia()))

const entry = (name: string, path = '/p') => ({ name, path, size: 0, lastModified: 1 })
const names = () => useFileStore().files.map((f) => `${f.path}/${f.name}`)

describe('FileStore', () => {
  it('finds the entry of every record before renaming any, so swaps and shifts rename each file once', async () => {
    const store = useFileStore()
    store.addFiles([entry('a'), entry('b'), entry('a', '/q'), entry('c'), entry('1'), entry('2')])
    await store.updateFiles([
      { oldName: 'a', newName: 'b', path: '/p' }, // a swap of a and b
      { oldName: 'b', newName: 'a', path: '/p' },
      { oldName: '1', newName: '2', path: '/p' }, // a shift of 1 and 2
      { oldName: '2', newName: '3', path: '/p' },
      { oldName: 'zzz', newName: 'y', path: '/p' }, // matches nothing
      { oldName: 'c', newName: 'a', path: '/q' }, // no c in /q
    ])
    expect(names()).toEqual(['/p/b', '/p/a', '/q/a', '/p/c', '/p/2', '/p/3'])
  })

  it.each([
    ['into a sub-folder', entry('a.txt', '/p'), 'sub/a_m.txt', '/p/sub/a_m.txt'],
    ['into a nested sub-folder', entry('a.txt', '/p/'), 's/t/b.txt', '/p/s/t/b.txt'],
    ['within its folder', entry('a.txt', '/p'), 'b.txt', '/p/b.txt'],
  ])(
    'moves an entry %s with a name without separators, and back',
    async (_, start, newName, moved) => {
      const store = useFileStore()
      store.addFiles([start])
      await store.updateFiles([{ path: start.path, oldName: start.name, newName }])
      expect(names()).toEqual([moved])
      expect(store.files[0]!.name).not.toMatch(/\//)
      await store.updateFiles([{ path: start.path, oldName: newName, newName: start.name }])
      expect(store.files.map(({ path, name }) => ({ path, name }))).toEqual([
        { path: start.path, name: start.name },
      ])
    },
  )

  it('hands out frozen records', () => {
    const store = useFileStore()
    store.addFiles([entry('a')])
    expect(Object.isFrozen(store.files[0])).toBe(true)
  })
})

describe('HistoryStore', () => {
  const rec = (oldName: string, newName: string) => ({ oldName, newName, path: '/p' })

  it('moves what an undo brought back to redo and keeps the rest to undo', () => {
    const history = useHistoryStore()
    history.addNewOperation([rec('x', 'X')])
    history.addNewOperation([rec('a', 'A'), rec('b', 'B'), rec('c', 'C')])
    // b went back; c was moved to a temporary name on the way and stayed there.
    history.settleUndo([rec('b', 'B')], [rec('a', 'A'), rec('c', '.tmp')])
    expect(history.undoStack).toEqual([[rec('x', 'X')], [rec('a', 'A'), rec('c', '.tmp')]])
    expect(history.redoStack).toEqual([[rec('b', 'B')]])
    history.settleUndo([rec('a', 'A'), rec('c', '.tmp')], [])
    expect(history.undoStack).toEqual([[rec('x', 'X')]])
    history.settleRedo([], [rec('.tmp', 'C')])
    expect(history.redoStack).toEqual([[rec('b', 'B')], [rec('.tmp', 'C')]])
  })

  const op = (name: string) => [{ oldName: name, newName: name.toUpperCase(), path: '/p' }]

  it('keeps records forward, moves whole operations between the stacks and forgets redo on a new batch', () => {
    const history = useHistoryStore()
    history.addNewOperation(op('a'))
    history.addNewOperation(op('b'))
    expect(history.getLastOperation()).toEqual(op('b'))
    history.settleUndo(op('b'), [])
    expect(history.getNextOperation()).toEqual(op('b'))
    expect(history.canUndo && history.canRedo).toBe(true)
    history.settleRedo(op('b'), [])
    expect(history.undoStack).toEqual([op('a'), op('b')])
    history.settleUndo(op('b'), [])
    history.addNewOperation(op('c'))
    expect(history.redoStack).toEqual([])
    history.clear()
    expect(history.getLastOperation()).toBeUndefined()
    expect(history.getNextOperation()).toBeUndefined()
  })
})
