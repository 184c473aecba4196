import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';

/** A running backend stand-in in test mode, with its test hooks. */
export interface BackendStandIn {
  /** Base address, e.g. "http://127.0.0.1:41234". */
  url: string;
  /** The folder holding its SQLite database (and the database's journal files). */
  dataDirectory: string;
  /** How often each route ran, by route pattern. */
  calls(): Promise<Record<string, number>>;
  /** Lets an access token expire now on the server. */
  expireAccessToken(accessToken: string): Promise<void>;
  /** Revokes the whole session of an access token (its refresh token is refused too). */
  revokeSession(accessToken: string): Promise<void>;
  /** Finishes the newest pending Apple authorization for `subject`, as the writer would in the browser. */
  completeAppleAuthorization(subject: string, outcome?: 'complete' | 'failed'): Promise<void>;
  /** Finishes the newest pending Google authorization for the Google account `subject`. */
  completeGoogleAuthorization(subject: string, outcome?: 'complete' | 'failed', email?: string): Promise<void>;
  /** The Google account of a Drive access token the backend issued, while it is valid (Google's token check). */
  googleAccountOf(accessToken: string): Promise<string | undefined>;
  /** Schedules the library `userId` for deletion `days` from now. */
  scheduleDeletion(userId: string, days: number): Promise<void>;
  /** Makes the library `userId` the administrator's (its role and library code). */
  makeAdministrator(userId: string): Promise<void>;
  /** Lets a Drive access token expire now. */
  expireGoogleAccessToken(accessToken: string): Promise<void>;
  /** Revokes every Drive grant of a Google account. */
  revokeGoogleAccount(accountId: string): Promise<void>;
  stop(): Promise<void>;
}

// The checkout holding the backend's sources, found upwards from the working directory: Vitest runs in
// mobile/, Playwright in e2e/, and Playwright's loader cannot read this module's own address.
function findRepositoryRoot(start: string): string {
  for (let folder = start; ; folder = dirname(folder)) {
    if (existsSync(join(folder, 'backend', 'CMakeLists.txt'))) return folder;
    if (dirname(folder) === folder) throw new Error(`No checkout with a backend/ folder above ${start}`);
  }
}

/** The built stand-in: build/bin first, then build-test/bin; a clear error when neither exists. */
export function backendBinary(): string {
  const repositoryRoot = findRepositoryRoot(process.cwd());
  const candidates = ['build/bin/tavrin-backend', 'build-test/bin/tavrin-backend'].map((path) => join(repositoryRoot, path));
  const found = candidates.find((path) => existsSync(path));
  if (!found) {
    throw new Error(`The backend stand-in is not built (looked for ${candidates.join(' and ')}); build it with `
      + '"cmake -S . -B build -G Ninja -DTAVRIN_TESTS=OFF && cmake --build build --target tavrin-backend"');
  }
  return found;
}

function firstLine(child: ChildProcess): Promise<string> {
  return new Promise((resolve, reject) => {
    let errors = '';
    child.stderr?.on('data', (chunk: Buffer) => { errors += chunk.toString(); });
    const lines = createInterface({ input: child.stdout! });
    lines.once('line', (line) => { lines.close(); resolve(line.trim()); });
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`The backend stand-in ended (${code}) before listening: ${errors}`)));
  });
}

async function post(url: string, body: unknown): Promise<void> {
  const response = await fetch(url, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  if (!response.ok) throw new Error(`${url} answered ${response.status}`);
}

/**
 * Starts the stand-in in test mode on a free loopback port with its data in a fresh temporary file; with
 * `fonts`, it serves the downloadable fonts of that folder; with `web` (a web build), the public share page.
 */
export async function startBackendStandIn(options: { fonts?: string; web?: string } = {}): Promise<BackendStandIn> {
  const directory = mkdtempSync(join(tmpdir(), 'tavrin-backend-'));
  const fontArgs = options.fonts === undefined ? [] : ['--fonts', options.fonts];
  const webArgs = options.web === undefined ? [] : ['--web', options.web];
  const child = spawn(backendBinary(), ['--port', '0', '--data', join(directory, 'backend.sqlite'), '--test-mode', ...fontArgs, ...webArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const url = await firstLine(child).catch((error: unknown) => {
    rmSync(directory, { recursive: true, force: true });
    throw error;
  });
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  return {
    url,
    dataDirectory: directory,
    async calls() {
      const response = await fetch(`${url}/test/v1/calls`);
      return ((await response.json()) as { data: Record<string, number> }).data;
    },
    expireAccessToken: (accessToken) => post(`${url}/test/v1/sessions/expire`, { accessToken }),
    revokeSession: (accessToken) => post(`${url}/test/v1/sessions/revoke`, { accessToken }),
    completeAppleAuthorization: (subject, outcome = 'complete') => post(`${url}/test/v1/oauth/apple/complete`, { subject, outcome }),
    completeGoogleAuthorization: (subject, outcome = 'complete', email) =>
      post(`${url}/test/v1/oauth/google/complete`, { subject, outcome, ...(email === undefined ? {} : { email }) }),
    async googleAccountOf(accessToken) {
      const response = await fetch(`${url}/test/v1/oauth/google/access`, {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ accessToken }),
      });
      if (response.status === 401) return undefined;
      if (!response.ok) throw new Error(`The Google token check answered ${response.status}`);
      return ((await response.json()) as { data: { accountId: string } }).data.accountId;
    },
    scheduleDeletion: (userId, days) => post(`${url}/test/v1/identities/deletion`, { userId, days }),
    makeAdministrator: (userId) => post(`${url}/test/v1/identities/admin`, { userId }),
    expireGoogleAccessToken: (accessToken) => post(`${url}/test/v1/oauth/google/expire`, { accessToken }),
    revokeGoogleAccount: (accountId) => post(`${url}/test/v1/oauth/google/revoke`, { accountId }),
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
      rmSync(directory, { recursive: true, force: true });
    },
  };
}
