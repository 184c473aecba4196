import { type ChildProcess, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

/** The shell's command call, as the page's CloudKit client makes it. */
export type CommandInvoke = (name: string, args: Record<string, unknown>) => Promise<unknown>;

/**
 * The shell's `cloudkit_request` command body in a process of its own, over the emulated CloudKit
 * database in a fresh folder: the real command checks, bridge, record coding and error mapping.
 */
export interface CloudKitCommandServer {
  /** The folder of the emulated databases. */
  readonly directory: string;
  /** Calls the command as the window `window` (default "main"); a refused call rejects with its text. */
  invoke(window?: string): CommandInvoke;
  /** Sets (or, with null, clears) emulator settings such as TAVRIN_CLOUDKIT_FAULTS for later calls. */
  setEnvironment(settings: Record<string, string | null>): Promise<void>;
  /** Expires every change token the container's database has handed out. */
  resetChangeHistory(containerId: string): Promise<void>;
  stop(): Promise<void>;
}

const repositoryRoot = fileURLToPath(new URL('../../../', import.meta.url));

/** The built helper (a test target): build-test/bin first, then build/bin; a clear error when neither exists. */
export function cloudKitCommandServerBinary(): string {
  const candidates = ['build-test/bin/tavrin-cloudkit-command-server', 'build/bin/tavrin-cloudkit-command-server']
    .map((path) => join(repositoryRoot, path));
  const found = candidates.find((path) => existsSync(path));
  if (!found) {
    throw new Error(`The CloudKit command server is not built (looked for ${candidates.join(' and ')}); build the test tree with `
      + '"cmake --build build-test --target tavrin-cloudkit-command-server" (scripts/test builds it)');
  }
  return found;
}

/** Starts the helper for the emulated account `user` in a fresh temporary folder. */
export function startCloudKitCommandServer(user = 'vitest'): CloudKitCommandServer {
  const directory = mkdtempSync(join(tmpdir(), 'tavrin-cloudkit-'));
  const child: ChildProcess = spawn(cloudKitCommandServerBinary(), [], {
    stdio: ['pipe', 'pipe', 'pipe'],
    env: { ...process.env, TAVRIN_CLOUDKIT_DIR: directory, TAVRIN_CLOUDKIT_USER: user, ASAN_OPTIONS: 'detect_leaks=0' },
  });
  let errors = '';
  child.stderr?.on('data', (chunk: Buffer) => {
    errors += chunk.toString();
  });
  // Lines are answered in order, so the oldest waiting call takes the next answer.
  const waiting: { resolve: (line: Record<string, unknown>) => void; reject: (error: Error) => void }[] = [];
  createInterface({ input: child.stdout! }).on('line', (line) => waiting.shift()?.resolve(JSON.parse(line) as Record<string, unknown>));
  const exited = new Promise<void>((resolve) => child.once('exit', () => {
    for (const call of waiting.splice(0)) call.reject(new Error(`The CloudKit command server ended: ${errors}`));
    resolve();
  }));

  const send = (line: unknown) => new Promise<Record<string, unknown>>((resolve, reject) => {
    waiting.push({ resolve, reject });
    child.stdin!.write(`${JSON.stringify(line)}\n`);
  });
  const settle = async (line: unknown): Promise<unknown> => {
    const reply = await send(line);
    // A refused command rejects with its text, as the shell's command transport does.
    if ('error' in reply) throw reply.error;
    return reply.result;
  };

  return {
    directory,
    invoke: (window = 'main') => async (name, args) => {
      if (name !== 'cloudkit_request') throw `Unknown command: ${name}`;
      return settle({ window, request: args.request });
    },
    setEnvironment: async (settings) => {
      await settle({ environment: settings });
    },
    resetChangeHistory: async (containerId) => {
      await settle({ resetChangeHistory: containerId });
    },
    async stop() {
      child.stdin!.end();
      await exited;
      rmSync(directory, { recursive: true, force: true });
    },
  };
}
