// Bundles the benchmark with the engine as the page's build would (Vite, Rolldown), then runs it.
import { mkdir, mkdtemp, rm } from 'node:fs/promises'
import { join } from 'node:path'
import { fileURLToPath, pathToFileURL, URL } from 'node:url'
import { build } from 'vite'

const root = fileURLToPath(new URL('../..', import.meta.url))
// Inside the repository, so that the bundle finds the packages it leaves external.
await mkdir(join(root, 'node_modules/.cache'), { recursive: true })
const outDir = await mkdtemp(join(root, 'node_modules/.cache/quorrel-bench-'))
try {
  await build({
    root,
    configFile: false,
    logLevel: 'error',
    build: {
      ssr: join(root, 'engine/bench/engine-bench.ts'),
      outDir,
      target: 'node20',
      minify: false,
      emptyOutDir: true,
      rollupOptions: { output: { entryFileNames: 'bench.mjs' } },
    },
  })
  const { runBenchmark } = await import(pathToFileURL(join(outDir, 'bench.mjs')).href)
  await runBenchmark()
} finally {
  await rm(outDir, { recursive: true, force: true })
}
