import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vitest/config'
import { version as viteVersion } from 'vite'
import vue from '@vitejs/plugin-vue'

const fromRoot = (path: string) => fileURLToPath(new URL(path, import.meta.url))

// The page runs inside Qt WebEngine 6.4, which is Chromium 102.
const webViewTarget = 'chrome102'

export default defineConfig({
  root: fromRoot('./ui'),
  base: '/',
  plugins: [vue()],
  define: {
    __VITE_VERSION__: JSON.stringify(viteVersion),
  },
  resolve: {
    alias: {
      '@engine': fromRoot('./engine'),
      '@workspace': fromRoot('./workspace'),
      '@ui': fromRoot('./ui'),
    },
  },
  build: {
    outDir: fromRoot('./build/web'),
    emptyOutDir: true,
    target: webViewTarget,
    cssTarget: webViewTarget,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    root: fromRoot('.'),
    include: ['engine/**/*.test.ts', 'workspace/**/*.test.ts', 'ui/**/*.test.ts'],
    environment: 'node',
    // Page tests render real components; on a loaded two-core machine some take seconds. Tests
    // that bound a time assert it themselves, so the runner's own limit only catches hangs.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
})
