// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick, reactive } from 'vue'
import { enableAutoUnmount, mount } from '@vue/test-utils'
import ElementPlus, { ElInputNumber, ElSelect } from 'element-plus'
import { createDefaultRuleSet, type RuleSet } from '@engine/index'
import RuleEditorTabs from './RuleEditorTabs.vue'

enableAutoUnmount(afterEach)

function mountTabs() {
  const ruleSet = reactive(createDefaultRuleSet())
  const wrapper = mount(RuleEditorTabs, {
    props: { ruleSet },
    global: { plugins: [ElementPlus] },
    attachTo: document.body,
  })
  const pane = (key: keyof RuleSet) => wrapper.get(`#pane-${key}`)
  return { ruleSet, wrapper, pane }
}

// A tab body as the tests read it.
type Pane = ReturnType<ReturnType<typeof mountTabs>['pane']>

function rowLabels(pane: Pane) {
  return pane.findAll('.el-form-item__label').map((label) => label.text())
}

function inputByPlaceholder(pane: Pane, placeholder: string) {
  return pane.get(`input[placeholder="${placeholder}"]`)
}

function checkbox(pane: Pane, text: string) {
  const box = pane.findAll('.el-checkbox').find((candidate) => candidate.text() === text)
  if (!box) throw new Error(`no checkbox ${text}`)
  return box.get('input')
}

describe('RuleEditorTabs', () => {
  it('opens on the replace tab with the seven tabs in editing order and no dot', () => {
    const { wrapper } = mountTabs()
    const tabs = wrapper.findAll('.el-tabs__item')
    expect(tabs.map((tab) => tab.text())).toEqual([
      '删除/替换字符',
      '新增/插入字符',
      '序号补齐',
      '全新命名',
      '正则替换',
      '自定义JS',
      '字符转换',
    ])
    expect(wrapper.get('#tab-replace').classes()).toContain('is-active')
    expect(wrapper.findAll('.enabled-dot')).toHaveLength(0)
  })

  it('puts a dot on the label of every enabled rule, whichever tab is open', async () => {
    const { ruleSet, wrapper, pane } = mountTabs()
    await checkbox(pane('insert'), '启用规则').setValue(true)
    await checkbox(pane('customJS'), '启用规则').setValue(true)
    expect(ruleSet.insert.enabled).toBe(true)
    expect(ruleSet.customJS.enabled).toBe(true)
    const dotted = wrapper
      .findAll('.el-tabs__item')
      .filter((tab) => tab.find('.enabled-dot').exists())
      .map((tab) => tab.attributes('id'))
    expect(dotted).toEqual(['tab-insert', 'tab-customJS'])

    ruleSet.insert.enabled = false
    await nextTick()
    expect(wrapper.find('#tab-insert .enabled-dot').exists()).toBe(false)
  })

  it.each([
    { type: 'specific', rows: ['操作类型', '字符串', '替换为'] },
    { type: 'frontN', rows: ['操作类型', '字符数量', '替换为'] },
    { type: 'backN', rows: ['操作类型', '字符数量', '替换为'] },
    { type: 'positionMN', rows: ['操作类型', '起始位置', '字符数量', '替换为'] },
    { type: 'reversePositionMN', rows: ['操作类型', '倒数位置', '字符数量', '替换为'] },
    { type: 'afterString', rows: ['操作类型', '字符串', '替换为'] },
    { type: 'beforeString', rows: ['操作类型', '字符串', '替换为'] },
    { type: 'afterStringN', rows: ['操作类型', '字符串', '字符数量', '替换为'] },
    { type: 'beforeStringN', rows: ['操作类型', '字符串', '字符数量', '替换为'] },
  ] as const)('replace type $type shows $rows', async ({ type, rows }) => {
    const { ruleSet, pane } = mountTabs()
    ruleSet.replace.type = type
    await nextTick()
    expect(rowLabels(pane('replace'))).toEqual(rows)
  })

  it('searches by a differently worded string field for the N-character string types', async () => {
    const { ruleSet, pane } = mountTabs()
    await inputByPlaceholder(pane('replace'), '请输入字符串的取值').setValue('ab')
    ruleSet.replace.type = 'afterStringN'
    await nextTick()
    const input = inputByPlaceholder(pane('replace'), '请输入要查找的字符串')
    expect((input.element as HTMLInputElement).value).toBe('ab')
    await input.setValue('cd')
    expect(ruleSet.replace.searchText).toBe('cd')
  })

  it.each([
    { type: 'text', position: 'start', rows: ['插入类型', '插入位置', '插入内容'] },
    { type: 'text', position: 'afterN', rows: ['插入类型', '插入位置', '字符位置', '插入内容'] },
    { type: 'text', position: 'beforeN', rows: ['插入类型', '插入位置', '字符位置', '插入内容'] },
    {
      type: 'text',
      position: 'beforeString',
      rows: ['插入类型', '插入位置', '查找字符串', '插入内容'],
    },
    {
      type: 'sequence',
      position: 'end',
      rows: [
        '插入类型',
        '插入位置',
        '序号类型',
        '起始序号',
        '固定位数',
        '序号前缀',
        '序号后缀',
        '编号顺序',
      ],
    },
    {
      type: 'sequence',
      position: 'afterString',
      rows: [
        '插入类型',
        '插入位置',
        '查找字符串',
        '序号类型',
        '起始序号',
        '固定位数',
        '序号前缀',
        '序号后缀',
        '编号顺序',
      ],
    },
  ] as const)('insert $type at $position shows $rows', async ({ type, position, rows }) => {
    const { ruleSet, pane } = mountTabs()
    ruleSet.insert.type = type
    ruleSet.insert.position = position
    await nextTick()
    expect(rowLabels(pane('insert'))).toEqual(rows)
  })

  it('writes each control into its own field of the rule set', async () => {
    const { ruleSet, wrapper, pane } = mountTabs()
    await checkbox(pane('replace'), '同时处理后缀名').setValue(true)
    await checkbox(pane('replace'), '忽略大小写').setValue(true)
    await inputByPlaceholder(pane('replace'), '请输入新字符串（如果是删除，则无需输入）').setValue(
      '_',
    )
    await pane('insert').findAll('.el-radio input')[1]!.setValue(true)
    await inputByPlaceholder(pane('insert'), '序号前的文本').setValue('No.')
    await inputByPlaceholder(pane('regex'), '请输入正则表达式').setValue('(\\d+)')
    await inputByPlaceholder(pane('regex'), '支持$1,$2等捕获组引用').setValue('#$1')
    await pane('customJS').get('textarea').setValue('function rename() { return "x" }')
    wrapper.findComponent(ElSelect).vm.$emit('update:modelValue', 'backN')

    const expected = createDefaultRuleSet()
    Object.assign(expected.replace, {
      processExt: true,
      ignoreCase: true,
      replaceText: '_',
      type: 'backN',
    })
    Object.assign(expected.insert, { type: 'sequence', prefix: 'No.' })
    Object.assign(expected.regex, { pattern: '(\\d+)', replacement: '#$1' })
    expected.customJS.code = 'function rename() { return "x" }'
    expect(ruleSet).toEqual(expected)
  })

  it("shows the conversion fields of the user's own words only under their switched-on operation", async () => {
    const { ruleSet, pane } = mountTabs()
    const operations = ['修复乱码', '简繁转换', '汉字转拼音', '全角/半角', '中文数字', '大小写']
    expect(rowLabels(pane('convert'))).toEqual(operations)
    const switches = pane('convert')
      .findAll('.el-checkbox')
      .filter((box) => box.text() === '启用')
    await switches[0]!.get('input').setValue(true)
    await switches[1]!.get('input').setValue(true)
    await switches[2]!.get('input').setValue(true)
    await switches[5]!.get('input').setValue(true)
    expect(rowLabels(pane('convert'))).toEqual([
      '修复乱码',
      '简繁转换',
      '自定义词语',
      '汉字转拼音',
      '自定义读音',
      '全角/半角',
      '中文数字',
      '大小写',
    ])
    await pane('convert').findAll('textarea')[1]!.setValue('重庆=chong qing')
    const expected = createDefaultRuleSet().convert
    Object.assign(expected, {
      repairEnabled: true,
      scriptEnabled: true,
      pinyinEnabled: true,
      caseEnabled: true,
      customReadings: '重庆=chong qing',
    })
    expect(ruleSet.convert).toEqual(expected)
  })

  it('points to the ASCII angle brackets under a template typed with 《》', async () => {
    const { ruleSet, pane } = mountTabs()
    const hint = () => pane('newName').find('.bracket-hint')
    ruleSet.newName.template = '《三体》_<#>'
    await nextTick()
    expect(hint().exists()).toBe(false)
    ruleSet.newName.template = '《name》_<#>'
    await nextTick()
    expect(hint().text()).toBe('使用英文尖括号 < > 来引用变量')
  })

  it('leaves an emptied number field without a value and raises a committed value to the minimum', async () => {
    const { ruleSet, pane } = mountTabs()
    const [groupIndex, targetLength] = pane('sequence').findAllComponents(ElInputNumber)
    const groupInput = groupIndex!.get('input')
    await groupInput.setValue('')
    expect(ruleSet.sequence.groupIndex).toBeNull()

    const targetInput = targetLength!.get('input')
    await targetInput.setValue('0')
    await targetInput.trigger('change')
    expect(ruleSet.sequence.targetLength).toBe(1)

    await targetInput.setValue('2.5')
    await targetInput.trigger('change')
    expect(ruleSet.sequence.targetLength).toBe(2.5)
  })

  it('keeps at most one fill character, and allows none', async () => {
    const { ruleSet, pane } = mountTabs()
    const fill = inputByPlaceholder(pane('sequence'), '默认为0')
    await fill.setValue('ab')
    expect(ruleSet.sequence.fillChar).toBe('a')
    await fill.setValue('')
    expect(ruleSet.sequence.fillChar).toBe('')
  })

  it('asks the page for the help of the tab whose help button is pressed', async () => {
    const { wrapper, pane } = mountTabs()
    await pane('newName').get('.el-input-group__append button').trigger('click')
    await pane('regex').get('.el-button.is-link').trigger('click')
    await pane('customJS').get('.el-button.is-link').trigger('click')
    expect(wrapper.emitted('open-help')).toEqual([['template'], ['regex'], ['script']])
  })

  it('does not submit a tab form when Enter is pressed in a field', async () => {
    const { pane } = mountTabs()
    const event = new Event('submit', { cancelable: true })
    pane('newName').get('form').element.dispatchEvent(event)
    expect(event.defaultPrevented).toBe(true)
  })
})
