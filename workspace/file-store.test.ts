import { beforeEach, describe, expect, it } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useFileStore } from './file-store'
import { useHistoryStore } from './history-store'

beforeEach(() => setActivePinia(createPinia()))

const entry = (name: string, path = '/p') => ({ name, path, size: 0, lastModified: 1 })
const names = () => useFileStore().files.map((f) => `${f.path}/${f.name}`)

describe('FileStore', () => {
  it('renames the first matching entry per record, in record order', () => {
    const store = useFileStore()
    store.addFiles([entry('a'), entry('b'), entry('a', '/q'), entry('c')])
    store.updateFiles([
      { oldName: 'a', newName: 'b', path: '/p' }, // now two entries are called /p/b
      { oldName: 'b', newName: 'x', path: '/p' }, // the first of them, the one renamed just now
      { oldName: 'zzz', newName: 'y', path: '/p' }, // matches nothing
      { oldName: 'c', newName: 'a', path: '/p' },
    ])
    expect(names()).toEqual(['/p/x', '/p/b', '/q/a', '/p/a'])
  })

  it('renames single entries in place and notices the list being replaced', () => {
    const store = useFileStore()
    store.addFiles([entry('a'), entry('a', '/q')])
    expect(store.renameEntry('/q', 'a', 'b')).toBe(true)
    expect(store.renameEntry('/q', 'a', 'c')).toBe(false)
    store.files = [entry('k')]
    expect(store.renameEntry('/p', 'k', 'm')).toBe(true)
    expect(names()).toEqual(['/p/m'])
  })

  it('hands out frozen records', () => {
    const store = useFileStore()
    store.addFiles([entry('a')])
    expect(Object.isFrozen(store.files[0])).toBe(true)
  })
})

describe('HistoryStore', () => {
  const op = (name: string) => [{ oldName: name, newName: name.toUpperCase(), path: '/p' }]

  it('undoes and redoes one operation at a time and forgets redo on a new batch', () => {
    const history = useHistoryStore()
    history.addNewOperation(op('a'))
    history.addNewOperation(op('b'))
    expect(history.getLastOperation()).toEqual([{ oldName: 'B', newName: 'b', path: '/p' }])
    history.undo()
    expect(history.getNextOperation()).toEqual(op('b'))
    expect(history.canUndo && history.canRedo).toBe(true)
    history.redo()
    expect(history.undoStack).toEqual([op('a'), op('b')])
    history.undo()
    history.addNewOperation(op('c'))
    expect(history.redoStack).toEqual([])
    history.clear()
    expect(history.getLastOperation()).toBeUndefined()
    expect(history.getNextOperation()).toBeUndefined()
  })
})
