// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick, ref } from 'vue'
import { enableAutoUnmount, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import type { NumberField } from '@engine/index'
import { isHeldExactly } from './exact-number'
import ExactNumberInput from './ExactNumberInput.vue'

enableAutoUnmount(afterEach)

describe('isHeldExactly', () => {
  it.each([
    { text: '42', exact: true },
    { text: '007', exact: true },
    { text: '1.50', exact: true },
    { text: '0.1', exact: true },
    { text: '-3', exact: true },
    { text: '-0', exact: true },
    { text: '1e3', exact: true },
    { text: '9007199254740991', exact: true },
    { text: '9007199254740992', exact: true },
    { text: '9007199254740993', exact: false },
    { text: '12345678901234567890', exact: false },
    { text: '100000000000000000000000', exact: true },
    { text: '1.00000000000000001', exact: false },
    { text: '1e400', exact: false },
  ])('$text is held exactly: $exact', ({ text, exact }) => {
    expect(isHeldExactly(text, Number.parseFloat(text))).toBe(exact)
  })
})

describe('ExactNumberInput', () => {
  function mountInput(initial: NumberField, min = 1) {
    const value = ref<NumberField>(initial)
    const wrapper = mount(ExactNumberInput, {
      props: {
        modelValue: value.value,
        'onUpdate:modelValue': (next: NumberField) => {
          value.value = next
          void wrapper.setProps({ modelValue: next })
        },
        min,
      },
      global: { plugins: [ElementPlus] },
      attachTo: document.body,
    })
    // setValue types the text and commits it, as the input and change events of a person would.
    async function enter(text: string) {
      await wrapper.get('input').setValue(text)
      await nextTick()
    }
    const note = () => wrapper.find('.rounding-note')
    return { value, enter, note }
  }

  it('keeps a number past 2^53 uncapped and says which number it holds', async () => {
    const { value, enter, note } = mountInput(1)
    await enter('12345678901234567890')
    expect(value.value).toBe(Number.parseFloat('12345678901234567890'))
    expect(value.value).toBeGreaterThan(Number.MAX_SAFE_INTEGER)
    expect(note().text()).toBe('该数值无法精确保存，实际按 12345678901234567000 计算')
  })

  it.each([
    { text: '9007199254740991', held: 9007199254740991 },
    { text: '2.5', held: 2.5 },
    { text: '0', held: 1 },
  ])('takes $text as $held without a note', async ({ text, held }) => {
    const { value, enter, note } = mountInput(3)
    await enter(text)
    expect(value.value).toBe(held)
    expect(note().exists()).toBe(false)
  })

  it('drops the note once an exact number is entered or the field is emptied', async () => {
    const { value, enter, note } = mountInput(1)
    await enter('9007199254740993')
    expect(note().exists()).toBe(true)
    await enter('12')
    expect(note().exists()).toBe(false)
    await enter('99999999999999999999')
    expect(note().exists()).toBe(true)
    await enter('')
    expect(value.value).toBeNull()
    expect(note().exists()).toBe(false)
  })
})
