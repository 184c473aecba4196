// A desktop of the test's own: an X display (Xvfb) with openbox as window manager, a session bus and
// an unlocked keyring. Tests that run side by side never share focus, windows or stored credentials.

import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { type Cleanup, type Log, firstLine, run, start, waitFor } from './processes';

/** The display, bus and keyring of one test, as environment variables for the programs it starts. */
export interface Desktop {
  /** The X display, e.g. ":7". */
  readonly display: string;
  /** DISPLAY, the session bus, the runtime and XDG folders: everything a program on this desktop needs. */
  readonly env: Record<string, string>;
}

/** Starts Xvfb, openbox, a session bus and a keyring under `dir`; `cleanup` stops them. */
export async function startDesktop(dir: string, cleanup: Cleanup, log: Log): Promise<Desktop> {
  // Socket paths have room for about a hundred bytes: the runtime folder (the keyring's control
  // socket) lives under /tmp, not in the test's deep folder.
  const runtime = mkdtempSync(join(tmpdir(), 'tavrin-wd-'));
  cleanup.add(() => rmSync(runtime, { recursive: true, force: true }));
  const folders = {
    runtime,
    data: join(dir, 'xdg-data'),
    config: join(dir, 'xdg-config'),
    cache: join(dir, 'xdg-cache'),
    keyring: join(dir, 'keyring'),
    home: join(dir, 'home'),
  };
  for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true, mode: 0o700 });
  const base: Record<string, string> = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    HOME: folders.home,
    LANG: process.env.LANG ?? 'C.UTF-8',
    XDG_RUNTIME_DIR: folders.runtime,
    XDG_DATA_HOME: folders.data,
    XDG_CONFIG_HOME: folders.config,
    XDG_CACHE_HOME: folders.cache,
    // Nothing on this bus starts the accessibility bus or the settings service on its own.
    NO_AT_BRIDGE: '1',
    GSETTINGS_BACKEND: 'memory',
  };

  // -displayfd: the server takes a free display number itself and says which, so parallel tests never race for one.
  const xvfb = start(cleanup, log, 'Xvfb', 'Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'pipe', 'pipe'],
  });
  const display = `:${await firstLine(xvfb, xvfb.process.stdio[3] as NodeJS.ReadableStream, 15_000)}`;
  const env: Record<string, string> = { ...base, DISPLAY: display };

  // On a loaded machine openbox can take many seconds to claim the display, and now and then it ends
  // before it does: it is started again rather than failing the test.
  let openbox = start(cleanup, log, 'openbox', 'openbox', ['--sm-disable'], { env });
  let openboxStarts = 1;
  await waitFor('openbox taking over the display', async () => {
    if (!openbox.running) {
      if (openboxStarts >= 3) throw new Error(`openbox ended ${openboxStarts} times`);
      log.note('openbox ended before taking over the display: starting it again');
      openbox = start(cleanup, log, 'openbox', 'openbox', ['--sm-disable'], { env });
      openboxStarts += 1;
      return false;
    }
    return (await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env })).includes('window id');
  }, 60_000);

  const bus = start(cleanup, log, 'dbus-daemon', 'dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus, bus.process.stdout!, 15_000);

  // The keyring daemon makes a login keyring in its own folder, unlocked with a fixed password: the
  // program's credentials land there and nowhere else.
  const keyring = start(cleanup, log, 'gnome-keyring-daemon', 'gnome-keyring-daemon',
    ['--foreground', '--components=secrets', '--unlock'], {
      env: { ...env, XDG_DATA_HOME: folders.keyring },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
  keyring.process.stdin!.end('tavrin');
  await waitFor('the keyring registering on the session bus', async () => {
    if (!keyring.running) throw new Error('gnome-keyring-daemon ended');
    const answer = await run('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
      '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.secrets'], { env });
    return answer.includes('true');
  }, 30_000);
  log.note(`desktop ${display} with openbox, bus and keyring is up`);
  return { display, env };
}
