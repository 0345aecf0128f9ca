// The regex help dialog's three worked examples. Each result is written out, not computed.

export interface RegexExample {
  heading: string
  fileName: string
  pattern: string
  replacement: string
  result: string
  description: string
}

export const regexExamples: RegexExample[] = [
  {
    heading: '基础替换示例',
    fileName: 'report2024.pdf',
    pattern: 'report(\\d+)',
    replacement: '文档_$1',
    result: '文档_2024.pdf',
    description: '说明：将"report"替换为"文档_"，并保留后面的数字',
  },
  {
    heading: '日期格式转换示例',
    fileName: '2024-01-20.jpg',
    pattern: '(\\d{4})-(\\d{2})-(\\d{2})',
    replacement: '$1年$2月$3日',
    result: '2024年01月20日.jpg',
    description: '说明：将短横线日期格式转换为中文日期格式',
  },
  {
    heading: '序号提取示例',
    fileName: 'IMG_20240120_001.jpg',
    pattern: 'IMG_\\d+_(\\d+)',
    replacement: '图片_$1',
    result: '图片_001.jpg',
    description: '说明：提取文件名中的序号部分',
  },
]

/** The three lines of an example's code panel. */
export const regexExampleLines = (example: RegexExample): string[] => [
  `原文件名：${example.fileName}`,
  `正则表达式：${example.pattern}`,
  `替换内容：${example.replacement}`,
]
