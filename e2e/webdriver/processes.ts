// Processes a test starts, and the small waits around them. Every process is stopped by its own id,
// the last started first, however the test ends.

import { spawn, type ChildProcess, type SpawnOptions } from 'node:child_process';
import { createWriteStream, type WriteStream } from 'node:fs';
import { createServer } from 'node:net';

/** A process the harness started; its output goes to the test's log file. */
export class Child {
  /** Resolves with the exit code (or the signal's name) once the process has ended. */
  readonly exited: Promise<number | string>;
  private ended = false;

  constructor(
    readonly name: string,
    readonly process: ChildProcess,
  ) {
    this.exited = new Promise((resolve) => {
      process.once('exit', (code, signal) => {
        this.ended = true;
        resolve(code ?? signal ?? 'unknown');
      });
      process.once('error', () => {
        this.ended = true;
        resolve('not started');
      });
    });
  }

  /** True while the process runs. */
  get running(): boolean {
    return !this.ended && this.process.exitCode === null && this.process.signalCode === null;
  }

  /** Ends the process: SIGTERM, then SIGKILL when it is still there after `graceMs`. */
  async stop(graceMs = 3000): Promise<void> {
    if (!this.running) return;
    this.process.kill('SIGTERM');
    const ended = await Promise.race([this.exited.then(() => true), delay(graceMs).then(() => false)]);
    if (!ended && this.running) {
      this.process.kill('SIGKILL');
      await this.exited;
    }
  }
}

/** Runs clean-ups in the reverse order of their registration; a failing one does not stop the rest. */
export class Cleanup {
  private readonly steps: Array<() => Promise<void> | void> = [];

  /** Registers `step` to run when the test ends. */
  add(step: () => Promise<void> | void): void {
    this.steps.push(step);
  }

  /** Runs every registered step, the last registered first, and throws the first failure afterwards. */
  async run(): Promise<void> {
    let failure: unknown;
    while (this.steps.length > 0) {
      const step = this.steps.pop()!;
      try {
        await step();
      } catch (error) {
        failure ??= error;
      }
    }
    if (failure !== undefined) throw failure;
  }
}

/** Where a test's processes write what they print. */
export class Log {
  private readonly stream: WriteStream;

  /** A log appending to `file`. */
  constructor(readonly file: string) {
    this.stream = createWriteStream(file, { flags: 'a' });
    this.stream.on('error', () => undefined);  // a log that cannot be written fails no test
  }

  /** Appends what a process printed, as it comes; output that arrives after the log closed is dropped. */
  write(chunk: Buffer | string): void {
    if (!this.stream.writableEnded) this.stream.write(chunk);
  }

  /** Appends one line from the harness itself. */
  note(line: string): void {
    this.write(`== ${line}\n`);
  }

  /** Flushes and closes the file. */
  close(): Promise<void> {
    return new Promise((resolve) => this.stream.end(resolve));
  }
}

/** Starts `command`, sends its standard output and error to `log` (unless `stdio` says otherwise),
 * and stops it when `cleanup` runs. */
export function start(
  cleanup: Cleanup,
  log: Log,
  name: string,
  command: string,
  args: string[],
  options: SpawnOptions = {},
): Child {
  const process = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  process.stdout?.on('data', (chunk: Buffer) => log.write(chunk));
  process.stderr?.on('data', (chunk: Buffer) => log.write(chunk));
  const child = new Child(name, process);
  log.note(`started ${name} (pid ${process.pid ?? 'none'}): ${command} ${args.join(' ')}`);
  cleanup.add(() => child.stop());
  return child;
}

/** Runs `command` to its end and gives its standard output; throws with its error output when it fails. */
export function run(command: string, args: string[], options: SpawnOptions = {}): Promise<string> {
  return new Promise((resolve, reject) => {
    const process = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
    let out = '';
    let err = '';
    process.stdout?.on('data', (chunk: Buffer) => (out += chunk.toString()));
    process.stderr?.on('data', (chunk: Buffer) => (err += chunk.toString()));
    process.once('error', reject);
    process.once('exit', (code) => {
      if (code === 0) resolve(out);
      else reject(new Error(`${command} ${args.join(' ')} failed (exit status ${code}): ${err.trim()}`));
    });
  });
}

/** Waits `ms` milliseconds. */
export function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Polls `probe` every `intervalMs` until it gives a value other than undefined, null or false, and
 * gives that value; throws "<what> did not happen within <n> ms" (with the last error) after `timeoutMs`. */
export async function waitFor<T>(
  what: string,
  probe: () => Promise<T | undefined | null | false> | T | undefined | null | false,
  timeoutMs = 10_000,
  intervalMs = 100,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== null && value !== false) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() >= deadline) {
      const detail = lastError instanceof Error ? `: ${lastError.message}` : '';
      throw new Error(`${what} did not happen within ${timeoutMs} ms${detail}`);
    }
    await delay(intervalMs);
  }
}

/** A TCP port on 127.0.0.1 that was free a moment ago (for programs that cannot take port 0). */
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

/** The first line a child prints on `stream`, or an error when it ends first or takes longer than `timeoutMs`. */
export function firstLine(child: Child, stream: NodeJS.ReadableStream, timeoutMs: number): Promise<string> {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${child.name} printed nothing within ${timeoutMs} ms`)), timeoutMs);
    stream.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      const end = text.indexOf('\n');
      if (end >= 0) {
        clearTimeout(timer);
        resolve(text.slice(0, end).trim());
      }
    });
    void child.exited.then((code) => {
      clearTimeout(timer);
      reject(new Error(`${child.name} ended (${code}) before it printed its first line`));
    });
  });
}
