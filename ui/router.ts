import { createRouter, createWebHistory, type RouteRecordRaw } from 'vue-router'

export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    name: 'Home',
    component: () => import('./pages/HomePage.vue'),
    meta: { title: '首页' },
  },
  {
    path: '/batch-rename',
    name: 'BatchRename',
    component: () => import('./pages/BatchRenamePage.vue'),
    meta: { title: '批量重命名', parent: '基础功能', group: '1' },
  },
  {
    path: '/about',
    name: 'About',
    component: () => import('./pages/AboutPage.vue'),
    meta: { title: '关于我们' },
  },
]

export const router = createRouter({ history: createWebHistory(), routes })
