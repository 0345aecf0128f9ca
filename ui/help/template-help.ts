// The template-variables dialog's texts: the placeholders on its first slide, the worked
// examples on the slides after it, and the character conversions on the last. Every result is
// written out as the user would see it; none is computed here.

import type { ConvertRule } from '@engine/index'

export type ChipKind = 'primary' | 'success' | 'warning' | 'info' | 'danger'

export interface TemplateVariable {
  chips: string[]
  kind: ChipKind
  description: string
}

export const templateVariables: TemplateVariable[] = [
  { chips: ['<name>'], kind: 'primary', description: '原文件名(不含后缀)' },
  { chips: ['<ext>'], kind: 'primary', description: '原后缀名' },
  { chips: ['<name:upper>', '<name:lower>'], kind: 'primary', description: '转换大小写' },
  { chips: ['<#>'], kind: 'success', description: '编号，从1开始' },
  { chips: ['<####>'], kind: 'success', description: '固定位数编号，如0001' },
  { chips: ['<date>', '<date.now>'], kind: 'warning', description: '当前日期' },
  { chips: ['<date.modify>'], kind: 'warning', description: '文件修改日期' },
  { chips: ['<time>', '<time.now>'], kind: 'info', description: '当前时间' },
  { chips: ['<time.modify>'], kind: 'info', description: '文件修改时间' },
  {
    chips: ['<uuid:8:upper>'],
    kind: 'danger',
    description: '随机字符串，:8指定长度(最长32)，:upper转换大写',
  },
]

export const formatExamples = ['<date:YYYY-MM-DD>', '<time:HH-mm-ss>']

export interface TemplateExample {
  title: string
  template: string
  result: string
  description: string
}

export interface TemplateExampleSlide {
  title: string
  examples: [TemplateExample, TemplateExample]
}

export const templateExampleSlides: TemplateExampleSlide[] = [
  {
    title: '📝 基础示例',
    examples: [
      {
        title: '📸 照片日期编号',
        template: '照片_<date.now:YYYY-MM-DD>_<###>',
        result: '照片_2024-01-20_001.jpg',
        description: '适用于按日期整理照片，自动编号',
      },
      {
        title: '📊 报表命名规范',
        template: '月度报表_<name:upper>_<date.now:YYYYMM>',
        result: '月度报表_SALES_202401.xlsx',
        description: '适用于规范化报表命名，自动大写',
      },
    ],
  },
  {
    title: '🚀 进阶示例',
    examples: [
      {
        title: '🎵 音乐文件整理',
        template: '<name:upper>_<date.modify:YYYY-MM>_<uuid:6:upper>',
        result: 'SONG_2024-01_A7B2C3.mp3',
        description: '使用修改日期和唯一标识符整理音乐文件',
      },
      {
        title: '📱 截图归档',
        template: 'Screenshot_<time.now:HHmmss>_<uuid:4>',
        result: 'Screenshot_153022_x4f2.png',
        description: '使用精确时间和短UUID区分截图',
      },
    ],
  },
  {
    title: '🎯 完整示例',
    examples: [
      {
        title: '📁 项目文档管理',
        template: '项目文档/<date.now:YYYY>/<date.now:MM>/DOC_<time.now:HH-mm>_<####>',
        result: '项目文档/2024/01/DOC_15-30_0001.pdf',
        description: '自动创建年月目录结构，规范化文档命名',
      },
      {
        title: '🎨 设计稿版本控制',
        template: '<name>/v<##>/<name:lower>_<date.now:YYYYMMDDHHmm>',
        result: 'Homepage/v01/homepage_202401201530.psd',
        description: '按版本号组织设计稿，包含详细时间戳',
      },
    ],
  },
]

/** The placeholders that read what a photo or song says about itself. */
export const metadataVariables: TemplateVariable[] = [
  { chips: ['<date.taken>', '<time.taken>'], kind: 'warning', description: '照片拍摄时间' },
  { chips: ['<make>', '<model>'], kind: 'primary', description: '相机品牌、型号' },
  { chips: ['<width>', '<height>'], kind: 'primary', description: '图片宽度、高度(像素)' },
  { chips: ['<artist>', '<title>', '<album>'], kind: 'success', description: '艺术家、标题、专辑' },
  { chips: ['<genre>', '<year>'], kind: 'success', description: '流派、年份' },
  { chips: ['<track:2>'], kind: 'success', description: '音轨号，:2补齐为两位' },
  { chips: ['<duration:mm-ss>'], kind: 'info', description: '时长' },
  {
    chips: ['<artist:|未知>'],
    kind: 'danger',
    description: '缺少该值时使用|后的文本；没有备用的文件保持原名，标为缺少元数据',
  },
  {
    chips: ['<date.taken:YYYYMMDD|modify>'],
    kind: 'danger',
    description: '缺少拍摄时间时使用文件的修改时间',
  },
]

/** A worked example of the metadata placeholders: the file, what it holds, and its new name. */
export interface MetadataExample extends TemplateExample {
  fileName: string
  /** What the file holds, as the slide lists it. */
  holds: string
}

export const metadataExamples: [MetadataExample, MetadataExample] = [
  {
    title: '📷 照片按拍摄时间命名',
    fileName: 'IMG_0042.jpg',
    holds: '拍摄时间 2024-01-20 15:30:22，相机型号 Canon EOS R5',
    template: '<date.taken:YYYY-MM-DD_HHmmss>_<model>',
    result: '2024-01-20_153022_Canon EOS R5.jpg',
    description: '读取照片的EXIF信息',
  },
  {
    title: '🎵 歌曲按艺术家和标题命名',
    fileName: 'track01.mp3',
    holds: '艺术家 周杰伦，标题 晴天',
    template: '<artist> - <title>',
    result: '周杰伦 - 晴天.mp3',
    description: '读取歌曲的ID3标签',
  },
]

/** A worked example of the "字符转换" rule: the operation as its tab sets it, a name, its new name. */
export interface ConversionExample {
  operation: string
  /** The rule's fields that the example switches on, for the test that holds it to the engine. */
  settings: Partial<ConvertRule>
  name: string
  result: string
}

export const conversionExamples: ConversionExample[] = [
  {
    // "会议记录" written in GBK on a Windows computer: BB E1 D2 E9 BC C7 C2 BC.
    operation: '修复乱码：自动检测（GBK 编码的名称）',
    settings: { repairEnabled: true, repairEncoding: 'auto' },
    name: '\uDCBB\uDCE1\uDCD2\uDCE9\uDCBC\uDCC7\uDCC2\uDCBC.docx',
    result: '会议记录.docx',
  },
  {
    operation: '修复乱码：自动检测（误按 Windows-1252 读过的 UTF-8 名称）',
    settings: { repairEnabled: true, repairEncoding: 'auto' },
    name: 'ä¼šè®®è®°å½•.docx',
    result: '会议记录.docx',
  },
  {
    operation: '简体→繁体（台湾用词）',
    settings: { scriptEnabled: true, scriptConversion: 's2twp' },
    name: '鼠标软件说明.pdf',
    result: '滑鼠軟體說明.pdf',
  },
  {
    operation: '繁体→简体',
    settings: { scriptEnabled: true, scriptConversion: 't2s' },
    name: '頭髮護理.mp4',
    result: '头发护理.mp4',
  },
  {
    operation: '汉字转拼音：全拼，空格分隔，首字母大写',
    settings: { pinyinEnabled: true, pinyinSeparator: 'space', pinyinCase: 'capitalized' },
    name: '重庆银行.jpg',
    result: 'Chong Qing Yin Hang.jpg',
  },
  {
    operation: '汉字转拼音：首字母',
    settings: { pinyinEnabled: true, pinyinStyle: 'initials' },
    name: '长城游记.docx',
    result: 'ccyj.docx',
  },
  {
    operation: '全角→半角',
    settings: { widthEnabled: true },
    name: 'ＤＳＣ０１２３（１）.jpg',
    result: 'DSC0123(1).jpg',
  },
  {
    operation: '中文数字→阿拉伯数字',
    settings: { numeralEnabled: true },
    name: '第十二集.mp4',
    result: '第12集.mp4',
  },
  {
    operation: '每个单词首字母大写',
    settings: { caseEnabled: true, letterCase: 'titleCase' },
    name: 'my holiday-photo.jpg',
    result: 'My Holiday-Photo.jpg',
  },
]
