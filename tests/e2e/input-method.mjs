// A Chinese input method for the program's window, as a person on a Linux desktop has one: IBus
// with its libpinyin engine, on a D-Bus session bus of this run that the program shares.
// Everything it writes (IBus's socket, dconf's settings, libpinyin's learnt words) goes to a
// scratch folder standing in for the user's home, so each run starts from the engine's
// defaults and leaves nothing behind.
import { execFileSync, spawn } from 'node:child_process'
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs'
import { once } from 'node:events'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, waitFor } from './harness.mjs'

const QT_IBUS_PLUGIN =
  '/usr/lib/x86_64-linux-gnu/qt6/plugins/platforminputcontexts/libibusplatforminputcontextplugin.so'

function hasCommand(command) {
  try {
    execFileSync('sh', ['-c', `command -v ${command}`], { stdio: 'ignore' })
    return true
  } catch {
    return false
  }
}

/** Why this machine cannot type through IBus, or null when it can try. */
export function inputMethodMissing() {
  for (const command of ['dbus-daemon', 'ibus-daemon', 'ibus']) {
    if (!hasCommand(command)) return `${command} is missing (scripts/test installs it)`
  }
  if (!existsSync('/usr/share/ibus/component/libpinyin.xml'))
    return 'the libpinyin engine for IBus is missing (ibus-libpinyin; scripts/test installs it)'
  if (!existsSync(QT_IBUS_PLUGIN))
    return `Qt's IBus input context plugin is missing (${QT_IBUS_PLUGIN})`
  return null
}

/** The first line a child writes on its standard output. */
async function firstLine(child, what) {
  let text = ''
  for await (const chunk of child.stdout) {
    text += chunk
    const end = text.indexOf('\n')
    if (end >= 0) return text.slice(0, end).trim()
  }
  throw new Error(`${what} ended before it said where it listens`)
}

/**
 * Starts a session bus and IBus on it with libpinyin as the engine, on the current X display.
 * Answers the environment the program needs to use it (`env`) and `stop()`. Throws with the
 * reason when IBus does not come up with the engine.
 */
export async function startPinyinInputMethod() {
  const home = mkdtempSync(join(tmpdir(), 'quorrel-ibus-'))
  const baseEnv = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_DATA_HOME: join(home, '.local/share'),
    // dconf, which keeps IBus's settings, writes beside the bus.
    XDG_RUNTIME_DIR: home,
  }
  const children = []
  let env = baseEnv
  const stop = async () => {
    // Asked to leave, IBus ends its engine, which saves its learnt words first.
    try {
      execFileSync('ibus', ['exit'], { env, stdio: 'ignore', timeout: 5000 })
    } catch {
      // Not up, or gone already: the signals below end what is left.
    }
    const daemon = children[1]
    if (daemon && daemon.exitCode === null && daemon.signalCode === null) {
      await Promise.race([once(daemon, 'exit'), sleep(3000)])
    }
    for (const child of children.reverse()) {
      if (child.exitCode !== null || child.signalCode !== null) continue
      child.kill('SIGTERM')
      await Promise.race([once(child, 'exit'), sleep(3000)])
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL')
    }
    // An engine that outlived the daemon may still be writing into the home for a moment.
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 })
  }
  try {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
      env: baseEnv,
      stdio: ['ignore', 'pipe', 'ignore'],
    })
    children.push(bus)
    const busAddress = await firstLine(bus, 'dbus-daemon')
    env = { ...baseEnv, DBUS_SESSION_BUS_ADDRESS: busAddress }

    // Not daemonized, so that it stays this run's child and ends with it; it ends the engine
    // and its settings when it goes. No panel: a panel that comes up after the engine is set
    // (a cold start, with its files not yet in memory) switches to the first engine of its
    // own list, the US keyboard, and the keys then reach the field as plain letters.
    const daemon = spawn(
      'ibus-daemon',
      ['--xim', '--replace', '--panel=disable', '--emoji-extension=disable'],
      {
        env,
        stdio: ['ignore', 'ignore', 'ignore'],
      },
    )
    children.push(daemon)
    const ibus = (...args) => execFileSync('ibus', args, { env, encoding: 'utf8' }).trim()
    // Qt's plugin finds IBus through the file IBus writes its address in, under the home.
    const addressFolder = join(env.XDG_CONFIG_HOME, 'ibus/bus')
    const addressFile = await waitFor(
      'IBus to write its address',
      () => existsSync(addressFolder) && readdirSync(addressFolder)[0],
      20000,
    ).then((name) => join(addressFolder, name))
    // The engine is set once IBus has read its components; until then the command fails.
    await waitFor(
      'IBus to take libpinyin as its engine',
      () => {
        try {
          ibus('engine', 'libpinyin')
        } catch {
          // Answers a failure even when it has switched: the engine's name tells.
        }
        return ibus('engine') === 'libpinyin'
      },
      20000,
    )
    return {
      env: {
        DBUS_SESSION_BUS_ADDRESS: busAddress,
        IBUS_ADDRESS_FILE: addressFile,
        QT_IM_MODULE: 'ibus',
      },
      stop,
    }
  } catch (error) {
    await stop()
    throw error
  }
}
