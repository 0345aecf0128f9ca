// The custom-script help dialog's texts: the introduction, the parameters, the sample functions
// with their inputs and outputs, and the guide to asking an AI assistant for a function. The
// samples are shown as text and never run.

export const featureIntro = '自定义JS是一个强大的重命名工具，它允许您：'

export const features = [
  '✨ 通过编写JavaScript代码实现复杂的重命名逻辑',
  '🔄 批量处理多个文件，每个文件独立调用一次',
  '📊 访问文件的详细信息（大小、修改时间等）',
  '🎯 实现其他重命名规则无法完成的自定义需求',
]

export interface ScriptParameter {
  name: string
  type: string
  description: string
}

export const scriptParameters: ScriptParameter[] = [
  { name: 'name', type: 'string', description: '完整文件名（根据设置可能包含或不包含后缀）' },
  { name: 'nameWithoutExt', type: 'string', description: '不含后缀的文件名' },
  { name: 'extension', type: 'string', description: '后缀名（包含点，如 ".jpg"）' },
  { name: 'modifyTime', type: 'number', description: '文件修改时间（毫秒时间戳）' },
  { name: 'size', type: 'number', description: '文件大小（字节）' },
  { name: 'index', type: 'number', description: '文件在列表中的序号（从0开始）' },
]

export const returnValueIntro = '函数必须返回一个字符串作为新文件名：'

export const returnValueNotes = [
  '默认情况下返回不含后缀的文件名',
  '勾选"同时处理后缀名"时需返回完整文件名',
  '返回空值或undefined将跳过该文件',
]

export const cautions = [
  '代码在本地执行，注意文件名合法性',
  '避免使用特殊字符（\\ / : * ? " < > |）',
  '建议先使用少量文件测试',
  '可以使用console.log()调试',
]

export const safetyWarning = '所有操作均在本地执行，但请注意：'

export const safetyNotes = [
  '请勿运行来源不明的代码',
  '代码应只包含文件名处理逻辑',
  '不建议使用网络请求相关API',
  '使用AI生成的代码时需要仔细检查',
]

export interface ScriptExample {
  title: string
  code: string[]
  input: string
  output: string
}

export interface ScriptExampleSlide {
  title: string
  examples: [ScriptExample, ScriptExample]
}

export const scriptExampleSlides: ScriptExampleSlide[] = [
  {
    title: '📚 基础示例',
    examples: [
      {
        title: '🔄 转换大小写',
        code: [
          'function rename(options) {',
          '  const { nameWithoutExt } = options;',
          '  return nameWithoutExt.toUpperCase();',
          '}',
        ],
        input: 'photo.jpg',
        output: 'PHOTO.jpg',
      },
      {
        title: '🔢 添加序号',
        code: [
          'function rename(options) {',
          '  const { nameWithoutExt, index } = options;',
          "  return `${String(index + 1).padStart(3, '0')}_${nameWithoutExt}`;",
          '}',
        ],
        input: 'photo.jpg',
        output: '001_photo.jpg',
      },
    ],
  },
  {
    title: '🎯 进阶示例',
    examples: [
      {
        title: '📅 添加日期前缀',
        code: [
          'function rename(options) {',
          '  const { nameWithoutExt, modifyTime } = options;',
          '  const date = new Date(modifyTime);',
          "  const dateStr = date.toISOString().split('T')[0];",
          '  return `${dateStr}_${nameWithoutExt}`;',
          '}',
        ],
        input: 'photo.jpg',
        output: '2024-01-20_photo.jpg',
      },
      {
        title: '📏 文件大小标记',
        code: [
          'function rename(options) {',
          '  const { nameWithoutExt, size } = options;',
          '  const sizeInMB = (size / (1024 * 1024)).toFixed(1);',
          '  return `${nameWithoutExt}_${sizeInMB}MB`;',
          '}',
        ],
        input: 'document.pdf',
        output: 'document_2.5MB.pdf',
      },
    ],
  },
]

export const aiPromptTemplate = [
  '我正在使用 javascript 进行文件的批量重命名工作，请帮我完成以下需求：',
  '',
  '需求描述：[在这里描述您的需求]',
  '示例：',
  '  输入文件名：example.jpg',
  '  期望输出：[描述期望的输出格式]',
  '',
  '函数模板：',
  'function rename(options) {',
  '  const {name, nameWithoutExt, extension, modifyTime, size, index} = options;',
  '  // 请在这里补充代码',
  '  return name;',
  '}',
]

export const examplePromptIntro = '"请帮我写一个重命名函数，要求：'

export const examplePromptItems = [
  '在文件名前添加三位数序号',
  '添加当前日期作为前缀',
  '所有空格替换为下划线"',
]
