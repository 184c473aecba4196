// The real program under WebDriver: WebKitWebDriver starts the test build with `--automation` on the
// test's desktop, against the test's backend stand-in, on a profile folder of its own.

import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';

import { Capabilities, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http';

import { type Backend, startBackend } from './backend';
import { type Desktop, startDesktop } from './desktop';
import { type Child, Cleanup, Log, delay, freePort, start, waitFor } from './processes';
import { waitForStart } from './screen';
import { captureDisplay, pressOn, programWindow } from './xdotool';

const root = resolve(__dirname, '..', '..');

/** Where the programs the harness starts are, and where it keeps what tests leave behind. Each can be
 * overridden through the environment variable named beside it. */
export const paths = {
  root,
  /** TAVRIN_WD_PROGRAM: the test build (seams, sanitizers), the one that accepts `--automation`. */
  testProgram: process.env.TAVRIN_WD_PROGRAM ?? join(root, 'build-test', 'bin', 'tavrin'),
  /** TAVRIN_WD_PRODUCT: the product build, which never allows automation. */
  productProgram: process.env.TAVRIN_WD_PRODUCT ?? join(root, 'build', 'bin', 'tavrin'),
  /** TAVRIN_WD_BACKEND: the backend stand-in. */
  backend: process.env.TAVRIN_WD_BACKEND ?? join(root, 'build', 'bin', 'tavrin-backend'),
  makeCertificate: join(root, 'scripts', 'lib', 'make_certificate.sh'),
  fonts: join(root, 'mobile', 'fonts'),
  /** The test build's web bundle, which the stand-in serves as the public share page of published links. */
  web: join(root, 'mobile', 'dist-web-test'),
  /** TAVRIN_WD_OUTPUT: screenshots and logs of every test, one folder per test. */
  output: process.env.TAVRIN_WD_OUTPUT ?? join(root, 'build', 'webdriver'),
};

/** Everything one test runs in: a folder, a log, a desktop and a backend stand-in, made on first use
 * and stopped when the test ends. Programs launched in the same test share them. */
export class World {
  /** What stops the test's processes when it ends; add steps of your own to it. */
  readonly cleanup = new Cleanup();
  /** The test's log file: every process's output and the harness's own notes. */
  readonly log: Log;
  /** The programs launched in this test whose sessions still run. */
  readonly programs: Tavrin[] = [];
  private desktopStarted?: Promise<Desktop>;
  private backendStarted?: Promise<Backend>;
  private screens = 0;

  /** A world in the folder `dir` (made when missing). */
  constructor(readonly dir: string) {
    mkdirSync(dir, { recursive: true });
    this.log = new Log(join(dir, 'test.log'));
  }

  /** The test's display (with openbox), session bus and keyring. */
  desktop(): Promise<Desktop> {
    this.desktopStarted ??= startDesktop(join(this.dir, 'desktop'), this.cleanup, this.log);
    return this.desktopStarted;
  }

  /** Another desktop of this test, with its own display, bus and keyring: a program started on it
   * shares no stored credentials with the programs of the test's desktop, as on another computer. */
  otherDesktop(name: string): Promise<Desktop> {
    return startDesktop(join(this.dir, `desktop-${name}`), this.cleanup, this.log);
  }

  /** The test's backend stand-in and the proxy in front of it. */
  backend(): Promise<Backend> {
    this.backendStarted ??= (async () => {
      const folder = join(this.dir, 'backend');
      mkdirSync(folder, { recursive: true });
      return startBackend(folder, paths, [...updateHosts(), ...PERSONAL_AI_HOSTS, ...LINK_PREVIEW_HOSTS], this.cleanup, this.log);
    })();
    return this.backendStarted;
  }

  /** Keeps what `program`'s current window shows as the next "screen-<n>.png" of the test's folder
   * (and the whole display, frames, menus and dialogs included, as "display-<n>.png"); gives the files kept. */
  async keepScreen(program: Tavrin): Promise<string[]> {
    const n = ++this.screens;
    const kept: string[] = [];
    try {
      const file = join(this.dir, `screen-${n}.png`);
      writeFileSync(file, await withTimeout(program.driver.takeScreenshot(), 15_000), 'base64');
      kept.push(file);
    } catch (error) {
      this.log.note(`no screenshot of the session: ${(error as Error).message}`);
    }
    try {
      kept.push(await captureDisplay(program.desktop, join(this.dir, `display-${n}.png`)));
    } catch (error) {
      this.log.note(`no screenshot of the display: ${(error as Error).message}`);
    }
    return kept;
  }

  /** A new, empty profile folder (the program's TAVRIN_DATA_DIR). */
  freshProfile(): string {
    mkdirSync(join(this.dir, 'profiles'), { recursive: true });
    return mkdtempSync(join(this.dir, 'profiles', 'profile-'));
  }

  /** True once the test's desktop has been asked for. */
  get hasDesktop(): boolean {
    return this.desktopStarted !== undefined;
  }

  /** Stops everything the test started, the last started first. */
  async close(): Promise<void> {
    try {
      await this.cleanup.run();
    } finally {
      await this.log.close();
    }
  }
}

/** How to start the program. */
export interface LaunchOptions {
  /** The profile folder; a fresh one when not given. Pass a profile again to start the program on
   * what an earlier run left. */
  profile?: string;
  /** The executable; the test build when not given. */
  program?: string;
  /** The desktop it runs on; the test's desktop when not given. */
  desktop?: Desktop;
  /** Its arguments; `--automation` when not given. */
  args?: string[];
  /** More environment variables for the program (test seams of platform/). */
  env?: Record<string, string>;
  /** How long the session may take to start: the program's start-up, the update check and the
   * main window. */
  sessionTimeoutMs?: number;
}

/** A running program and the WebDriver session that drives its main window. */
export interface Tavrin {
  /** The session: the main window is its first window, pop-ups are further windows. */
  readonly driver: WebDriver;
  /** The program's process id. */
  readonly pid: number;
  /** The profile folder the program runs on. */
  readonly profile: string;
  /** The test's display, bus and keyring the program runs on. */
  readonly desktop: Desktop;
  /** The test's backend stand-in the program talks to. */
  readonly backend: Backend;
  /** True while the program's process runs. */
  running(): boolean;
  /** Waits until the application has started in the current window (see waitForStart; a retry
   * through the failure notice is noted in the test's log) and gives its first screen's text. */
  started(): Promise<string>;
  /** URLs the program handed to the system browser (the test build logs them instead of opening them). */
  openedUrls(): string[];
  /** Keeps the last screen and quits the program as a person does (Ctrl+Q on the main window: every
   * page saves what it holds first), then ends the session. Launch again on `profile` to go on. */
  quit(): Promise<void>;
  /** Waits for the program to end by itself (the test quit it through its menu, say), then ends
   * the session. */
  ended(): Promise<void>;
}

/** Starts WebKitWebDriver and, through a new session, the program on the test's desktop. */
export async function launch(world: World, options: LaunchOptions = {}): Promise<Tavrin> {
  const [desktop, backend] = await Promise.all([options.desktop ?? world.desktop(), world.backend()]);
  const profile = options.profile ?? world.freshProfile();
  const opened = join(dirname(profile), `${basename(profile)}-opened-urls.log`);
  const env: Record<string, string> = {
    ...desktop.env,
    TAVRIN_DATA_DIR: profile,
    TAVRIN_LOOPBACK_CERT: backend.certificate,
    TAVRIN_TEST_WEB_PROXY: backend.proxy,
    // libcurl in the program (the update check, link previews, the AI relay) reaches only the stand-in.
    TAVRIN_TEST_CONNECT_TO: `::127.0.0.1:${backend.port}`,
    TAVRIN_TEST_CA_FILE: backend.ca,
    TAVRIN_TEST_OPEN_URL_LOG: opened,
    ASAN_OPTIONS: 'detect_leaks=0',
    UBSAN_OPTIONS: 'print_stacktrace=1:halt_on_error=1',
    ...options.env,
  };
  const program = options.program ?? paths.testProgram;
  if (!existsSync(program)) throw new Error(`${program} is not built (scripts/test builds it)`);

  const cleanup = new Cleanup();
  world.cleanup.add(() => cleanup.run());
  const { driver: driverProcess, url } = await startWebDriver(cleanup, world.log, env);
  const capabilities = new Capabilities({
    'webkitgtk:browserOptions': { binary: program, args: options.args ?? ['--automation'] },
  });
  const timeout = options.sessionTimeoutMs ?? 90_000;
  const driver = WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
  let pid = 0;
  let started = false;
  // Whatever happens to the session, the program goes when the test ends (by its own id).
  cleanup.add(async () => {
    pid ||= childOf(driverProcess.process.pid ?? 0);
    if (pid) await endProcess(pid);
  });
  cleanup.add(async () => {
    if (started) await withTimeout(driver.quit(), 15_000).catch(() => undefined);
  });
  const session = driver.getSession();
  session.catch(() => undefined);  // a late refusal after the time-out is no unhandled failure
  await withTimeout(session, timeout, `the WebDriver session did not start within ${timeout} ms`);
  started = true;
  pid = await waitFor('the program process under WebKitWebDriver', () => childOf(driverProcess.process.pid ?? 0), 5_000);
  world.log.note(`session started: program ${program} (pid ${pid}) on profile ${profile}`);

  let ending: Promise<void> | undefined;
  const tavrin: Tavrin = {
    driver,
    pid,
    profile,
    desktop,
    backend,
    running: () => alive(pid),
    started: () => waitForStart(driver, (cause) => world.log.note(`start-up failed once, retried: ${cause}`)),
    openedUrls: () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
    async quit() {
      if (!ending) {
        await world.keepScreen(tavrin);
        // Ending the session would kill the program; a person's Ctrl+Q lets every page flush first.
        await pressOn(desktop, (await programWindow(desktop, pid)).id, 'ctrl+q');
      }
      await tavrin.ended();
    },
    ended() {
      ending ??= (async () => {
        await waitFor('the program ending', () => !alive(pid), 15_000);
        world.programs.splice(world.programs.indexOf(tavrin), 1);
        await withTimeout(driver.quit(), 15_000).catch(() => undefined);
      })();
      return ending;
    },
  };
  world.programs.push(tavrin);
  return tavrin;
}

// One WebKitWebDriver per program: it serves a single session and starts the program with the
// environment it was given. Its port is taken free just before; a lost race is tried again.
async function startWebDriver(cleanup: Cleanup, log: Log, env: Record<string, string>): Promise<{ driver: Child; url: string }> {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const driver = start(cleanup, log, 'WebKitWebDriver', 'WebKitWebDriver', [`--port=${port}`], { env });
    const url = `http://127.0.0.1:${port}`;
    try {
      await waitFor('WebKitWebDriver answering', async () => {
        if (!driver.running) throw new Error('WebKitWebDriver ended');
        return (await fetch(`${url}/status`)).ok;
      }, 10_000);
      return { driver, url };
    } catch (error) {
      await driver.stop();
      if (attempt === 3) throw error;
    }
  }
}

/** Gives the value of `promise`, or throws `message` after `ms`. */
export function withTimeout<T>(promise: Promise<T>, ms: number, message = `timed out after ${ms} ms`): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

/** The child processes of `parent`: their ids and the names the system gives them (at most 15 characters). */
export function childProcesses(parent: number): { pid: number; name: string }[] {
  const children: { pid: number; name: string }[] = [];
  if (!parent) return children;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === parent) children.push({ pid: Number(entry), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) });
    } catch {
      // the process ended while we looked
    }
  }
  return children;
}

/**
 * Kills `pid` and every process under it at once (SIGKILL), as a crash of the whole program or a power cut of its
 * processes would end them. (The program is not a process group of its own under WebKitWebDriver.)
 */
export function killProcessTree(pid: number): void {
  const all = [pid];
  for (let index = 0; index < all.length; index += 1) all.push(...childProcesses(all[index]).map((child) => child.pid));
  for (const each of all) {
    try {
      process.kill(each, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

// The one child process of `parent` (WebKitWebDriver starts the program as its child), or 0.
const childOf = (parent: number): number => childProcesses(parent)[0]?.pid ?? 0;

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

// Ends the program by its id: SIGTERM, then SIGKILL after three seconds.
async function endProcess(pid: number): Promise<void> {
  if (!alive(pid)) return;
  process.kill(pid, 'SIGTERM');
  for (let i = 0; i < 30 && alive(pid); i++) await delay(100);
  if (alive(pid)) process.kill(pid, 'SIGKILL');
}

/** The public web site the tests' documents link to; its pages are the stand-in's `/test/v1/pages/<name>`. */
export const LINK_PREVIEW_HOSTS = ['notices.example.org'];

// The update feed's host, as the build tree of the test program was configured; the stand-in's
// certificate names it, so the program's update check ends at the stand-in.
// Personal AI providers the program's relay reaches, routed to the stand-in's provider-shaped routes.
const PERSONAL_AI_HOSTS = ['api.openai.com'];

function updateHosts(): string[] {
  const cache = join(dirname(dirname(paths.testProgram)), 'CMakeCache.txt');
  if (!existsSync(cache)) return [];
  const match = /^TAVRIN_UPDATE_HOST:STRING=(.+)$/m.exec(readFileSync(cache, 'utf8'));
  return match ? [match[1].trim()] : [];
}
