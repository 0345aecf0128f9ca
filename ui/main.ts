import { createApp } from 'vue'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import * as ElementPlusIcons from '@element-plus/icons-vue'
import 'element-plus/dist/index.css'
import App from './App.vue'
import { router } from './router'
import { appCommandsKey, createAppCommands } from '@workspace/page/app-commands'
import { activateMenuItem } from '@workspace/host'
import { reportRecovery } from '@workspace/rename/recovery-report'
import { routeEditingKeys } from './editing-keys'
import './style/global.css'
import { loadBuildInfo } from './about/build-info'

const app = createApp(App)
app.use(createPinia())
app.use(router)
app.use(ElementPlus)
for (const [name, icon] of Object.entries(ElementPlusIcons)) app.component(name, icon)

const commands = createAppCommands({
  showBatchPage: () => router.push('/batch-rename'),
  showAboutPage: () => router.push('/about'),
})
app.provide(appCommandsKey, commands)
app.mount('#app')
void loadBuildInfo()
void commands.listenToHost()
void reportRecovery()
routeEditingKeys(window, activateMenuItem)
