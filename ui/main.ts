import { createApp } from 'vue'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import * as ElementPlusIcons from '@element-plus/icons-vue'
import 'element-plus/dist/index.css'
import App from './App.vue'
import { router } from './router'
import './style/global.css'
import { loadBuildInfo } from './about/build-info'

const app = createApp(App)
app.use(createPinia())
app.use(router)
app.use(ElementPlus)
for (const [name, icon] of Object.entries(ElementPlusIcons)) app.component(name, icon)
app.mount('#app')
void loadBuildInfo()
