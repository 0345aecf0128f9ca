// What the build tells the About page: the program's version, the Qt it is built with, and the
// project's addresses. The host's build writes them into build-info.js, a module among the page
// files; the versions of the page's own packages come from the packages themselves.
import { shallowRef, type ShallowRef } from 'vue'

export interface ProjectLinks {
  repository: string
  issues: string
  documentation: string
}

export interface BuildInfo {
  version: string
  qtVersion: string
  links: ProjectLinks
  contactEmail: string
}

export const BUILD_INFO_MODULE = '/build-info.js'

const text = (value: unknown): string => (typeof value === 'string' ? value : '')

/** Reads the build's record; a field that is missing or not text is left empty (unset). */
export function parseBuildInfo(json: unknown): BuildInfo {
  const record = (typeof json === 'object' && json !== null ? json : {}) as Record<string, unknown>
  const links = (
    typeof record.links === 'object' && record.links !== null ? record.links : {}
  ) as Record<string, unknown>
  return {
    version: text(record.version),
    qtVersion: text(record.qtVersion),
    links: {
      repository: text(links.repository),
      issues: text(links.issues),
      documentation: text(links.documentation),
    },
    contactEmail: text(record.contactEmail),
  }
}

const buildInfo = shallowRef<BuildInfo | null>(null)
let loading: Promise<BuildInfo> | null = null

const importBuildInfo = (): Promise<{ default?: unknown }> =>
  import(/* @vite-ignore */ BUILD_INFO_MODULE)

/**
 * Loads the build's record once. A page without it (served by a development server, for one)
 * shows every field unset rather than failing.
 */
export function loadBuildInfo(): Promise<BuildInfo> {
  loading ??= importBuildInfo()
    .then((module) => module.default)
    .catch(() => null)
    .then((record) => {
      buildInfo.value = parseBuildInfo(record)
      return buildInfo.value
    })
  return loading
}

/** The build's record as soon as it is loaded; null until then. */
export function useBuildInfo(): Readonly<ShallowRef<BuildInfo | null>> {
  void loadBuildInfo()
  return buildInfo
}
