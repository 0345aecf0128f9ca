import { describe, expect, it } from 'vitest'
import { cutNameNote, drawnName, formatFileSize, formatTimestamp, rawBytesNote } from './format'

describe('formatFileSize', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '1.5 KB'],
    [1048575, '1024 KB'],
    [1048576, '1 MB'],
    [1288490189, '1.2 GB'],
    [1099511627776, '1 TB'],
    [1125899906842624, '1024 TB'],
  ])('%d bytes read %s', (bytes, text) => expect(formatFileSize(bytes)).toBe(text))
})

describe('formatTimestamp', () => {
  it('writes the epoch in a zone eight hours ahead of UTC', () => {
    const zone = process.env.TZ
    process.env.TZ = 'Asia/Shanghai'
    try {
      expect(formatTimestamp(0)).toBe('1970-01-01 08:00:00')
    } finally {
      if (zone === undefined) delete process.env.TZ
      else process.env.TZ = zone
    }
  })

  it('writes the local time with two-digit fields', () => {
    const local = new Date(2024, 0, 5, 7, 8, 9).getTime()
    expect(formatTimestamp(local)).toBe('2024-01-05 07:08:09')
    expect(formatTimestamp(new Date(1999, 11, 31, 23, 59, 59, 999).getTime())).toBe(
      '1999-12-31 23:59:59',
    )
  })
})

describe('drawnName', () => {
  it.each([
    ['a name within the limit', 'a'.repeat(255), 'a'.repeat(255), ''],
    [
      'a name one past it',
      'b'.repeat(256),
      'b'.repeat(255) + '…',
      '名称共 256 个字符，仅显示前 255 个',
    ],
    [
      'a ten-megabyte name',
      'c'.repeat(10_000_000),
      'c'.repeat(255) + '…',
      '名称共 10000000 个字符，仅显示前 255 个',
    ],
  ])('draws %s cut only past the limit', (_, name, drawn, note) => {
    expect(drawnName(name)).toBe(drawn)
    expect(cutNameNote(name)).toBe(note)
  })
})

describe('names that are not UTF-8', () => {
  it.each([
    ['\uDCB2\uDCE2.txt', '��.txt', '文件名不是 UTF-8 编码，字节：B2 E2 2E 74 78 74'],
    ['é\uDCE9', 'é�', '文件名不是 UTF-8 编码，字节：C3 A9 E9'],
    ['测试.txt', '测试.txt', ''],
  ])('%s is drawn %s', (name, drawn, note) => {
    expect(drawnName(name)).toBe(drawn)
    expect(rawBytesNote(name)).toBe(note)
  })
})
