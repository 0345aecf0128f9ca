// The technologies the program is built with. Each version is read from the build: Qt's from
// the Qt the host was built against (see build-info.ts), Vue's and Element Plus's from the
// packages bundled into the page, Vite's from the Vite that built it.
import { version as vueVersion } from 'vue'
import { version as elementPlusVersion } from 'element-plus'
import qtLogo from '@ui/assets/tech/qt.svg'
import vueLogo from '@ui/assets/tech/vue.svg'
import elementPlusLogo from '@ui/assets/tech/element-plus.svg'
import viteLogo from '@ui/assets/tech/vite.svg'

export interface TechEntry {
  name: string
  /** Empty when the build does not say. */
  version: string
  description: string
  logo: string
}

export function techStack(qtVersion: string): TechEntry[] {
  return [
    {
      name: 'Qt',
      version: qtVersion,
      description: '跨平台桌面框架，承载窗口、菜单与文件操作',
      logo: qtLogo,
    },
    {
      name: 'Vue',
      version: vueVersion,
      description: '渐进式 JavaScript 框架，驱动响应式的界面',
      logo: vueLogo,
    },
    {
      name: 'Element Plus',
      version: elementPlusVersion,
      description: '基于 Vue 3 的组件库，提供统一的界面组件',
      logo: elementPlusLogo,
    },
    {
      name: 'Vite',
      version: __VITE_VERSION__,
      description: '前端构建工具，将页面打包进程序',
      logo: viteLogo,
    },
  ]
}
