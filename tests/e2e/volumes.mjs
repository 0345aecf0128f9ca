// Volumes that fail as real ones do: an ext4 image on a loop device that loses
// power (the file system shut down without writing its log), and FAT images,
// through the kernel or through FUSE, taken out and put back (unmounted and
// mounted again, which numbers every file anew). Making them needs root, loop
// devices or FUSE and the tools that format an image; where something lacks,
// `makeVolume` throws `VolumeUnavailable` with the reason, for the test to skip.
import { execFileSync } from 'node:child_process'
import {
  closeSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readFileSync,
  readdirSync,
  rmSync,
} from 'node:fs'
import { join } from 'node:path'

export class VolumeUnavailable extends Error {}

const environment = { ...process.env, PATH: `/usr/local/sbin:/usr/sbin:/sbin:${process.env.PATH}` }

function run(program, args) {
  return execFileSync(program, args, {
    encoding: 'utf8',
    env: environment,
    stdio: ['ignore', 'pipe', 'pipe'],
  })
}

function hasProgram(program) {
  try {
    run('sh', ['-c', `command -v ${program}`])
    return true
  } catch {
    return false
  }
}

const python = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3'

// EXT4_IOC_SHUTDOWN is _IOR('X', 125, __u32); EXT4_GOING_FLAGS_NOLOGFLUSH
// drops what the log holds and has not written, as a power cut does.
const SHUT_DOWN = `
import fcntl, os, struct, sys
folder = os.open(sys.argv[1], os.O_RDONLY)
fcntl.ioctl(folder, 0x8004587D, struct.pack('I', 2))
`

const NEEDS = {
  ext4: { programs: ['mkfs.ext4', 'losetup', python], packages: 'e2fsprogs, python3' },
  vfat: { programs: ['mkfs.vfat', 'losetup'], packages: 'dosfstools' },
  fusefat: { programs: ['mkfs.vfat', 'fusefat', 'fusermount'], packages: 'dosfstools, fusefat' },
}

function whyNot(kind) {
  if (process.getuid?.() !== 0) return 'making and mounting a volume needs root'
  const driver = kind === 'fusefat' ? 'fuse' : kind
  const drivers = () => readFileSync('/proc/filesystems', 'utf8').split(/\s+/)
  if (!drivers().includes(driver)) {
    try {
      run('modprobe', [driver])
    } catch {
      // answered below
    }
    if (!drivers().includes(driver)) return `the kernel has no ${driver} driver`
  }
  for (const program of NEEDS[kind].programs) {
    if (!hasProgram(program)) return `${program} is not installed (Debian: ${NEEDS[kind].packages})`
  }
  if (kind === 'fusefat') {
    try {
      closeSync(openSync('/dev/fuse', 'r+'))
    } catch (error) {
      return `FUSE is unavailable: /dev/fuse cannot be opened (${error.code})`
    }
  } else {
    try {
      run('losetup', ['--find'])
    } catch (error) {
      return `no loop device can be had: ${String(error.stderr || error.message).trim()}`
    }
  }
  return null
}

function isMounted(mountPoint) {
  return readFileSync('/proc/self/mounts', 'utf8')
    .split('\n')
    .some((line) => line.split(' ')[1] === mountPoint)
}

const pause = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms)

/** Whether a fusefat process still serves the image. */
function fuseDriverRunsOn(image) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')
      if (command.some((part) => part.endsWith('fusefat')) && command.includes(image)) return true
    } catch {
      // Ended while we looked.
    }
  }
  return false
}

/**
 * A volume of `kind` ('ext4', 'vfat' or 'fusefat') made in a new folder below
 * `parent`, mounted, with its root folder at `root`. Always `dispose()` it,
 * in a finally or an after hook: it unmounts, frees the loop device and
 * removes the image.
 */
export function makeVolume(parent, kind) {
  const reason = whyNot(kind)
  if (reason) throw new VolumeUnavailable(reason)
  const home = mkdtempSync(join(parent, `${kind}-`))
  const image = join(home, 'volume.img')
  const root = join(home, 'mounted')
  mkdirSync(root)
  let device = null

  const mount = () => {
    if (kind === 'fusefat') run('fusefat', ['-o', 'rw+', image, root])
    else if (kind === 'ext4') run('mount', ['-t', 'ext4', '-o', 'commit=300', device, root])
    else run('mount', ['-t', 'vfat', '-o', 'utf8', device, root])
    if (!isMounted(root)) throw new Error(`${image} did not mount on ${root}`)
  }
  const unmount = () => {
    for (let attempt = 0; isMounted(root); attempt++) {
      try {
        if (kind === 'fusefat') run('fusermount', ['-u', root])
        else run('umount', [root])
      } catch (error) {
        // Busy a moment after a process that had files open there was killed.
        if (attempt >= 50) throw error
        pause(100)
      }
    }
    // fusefat writes what it holds to the image after the unmount has
    // returned: a driver mounting the image before it is done reads a table
    // of clusters half written, and hands out clusters that files still use.
    if (kind === 'fusefat') {
      for (let waited = 0; fuseDriverRunsOn(image); waited += 100) {
        if (waited >= 30000) throw new Error(`fusefat still runs on ${image}`)
        pause(100)
      }
    }
  }
  const volume = {
    kind,
    root,
    /** Writes out what the volume holds, as the kernel does at each commit. */
    flush: () => run('sync', ['-f', root]),
    /** Power is lost: whatever the file system had not written to its log is gone. */
    powerCut() {
      if (kind !== 'ext4') throw new Error('only ext4 can be shut down')
      run(python, ['-c', SHUT_DOWN, root])
    },
    /** Taken out and put back. */
    remount() {
      unmount()
      mount()
    },
    dispose() {
      try {
        if (isMounted(root)) {
          try {
            unmount()
          } catch {
            // Detached now, gone once nothing holds it.
            if (kind === 'fusefat') run('fusermount', ['-u', '-z', root])
            else run('umount', ['-l', root])
          }
        }
      } finally {
        if (device) run('losetup', ['-d', device])
        device = null
        if (!isMounted(root)) rmSync(home, { recursive: true, force: true })
      }
    },
  }

  try {
    if (kind === 'ext4') {
      run('truncate', ['-s', '512M', image])
      run('mkfs.ext4', ['-q', '-F', '-N', '65536', image])
    } else {
      run('mkfs.vfat', ['-C', image, String(64 * 1024)])
    }
    if (kind !== 'fusefat') device = run('losetup', ['--find', '--show', image]).trim()
    mount()
  } catch (error) {
    volume.dispose()
    throw error
  }
  return volume
}
