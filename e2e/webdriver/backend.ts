// The backend stand-in of one test: HTTPS on a free loopback port with a certificate made for the
// test, and the proxy through which the program's pages reach it.
//
// The web build's backend address is fixed when it is built (https://127.0.0.1:3000 unless set
// otherwise), so several tests cannot each listen there. The test build sends every request of its
// pages through the proxy named by TAVRIN_TEST_WEB_PROXY; this proxy connects every loopback
// address to this test's stand-in and refuses the rest, so nothing leaves the machine either.

import { readFileSync } from 'node:fs';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { request } from 'node:https';
import { connect, type Socket } from 'node:net';
import { join } from 'node:path';

import { type Cleanup, type Log, firstLine, run, start } from './processes';

/** A running stand-in and its proxy. */
export interface Backend {
  /** Where the stand-in listens, e.g. "https://127.0.0.1:41234". */
  readonly url: string;
  readonly port: number;
  /** The certificate the stand-in presents (the program trusts it for loopback hosts). */
  readonly certificate: string;
  /** The test CA that signed it (for libcurl in the program and for the test's own calls). */
  readonly ca: string;
  /** The proxy for the program's pages, e.g. "http://127.0.0.1:41235". */
  readonly proxy: string;
  /** Hosts the pages tried to reach past loopback ("host:port"); the proxy refused them. */
  readonly refused: readonly string[];
  /** Calls the stand-in and gives the JSON answer's status and body. */
  call(method: 'GET' | 'POST', path: string, body?: unknown, headers?: Record<string, string>): Promise<{ status: number; body: unknown }>;
  /** How often each route of the stand-in ran (its test hook), e.g. {"/app-version.json": 1}. */
  calls(): Promise<Record<string, number>>;
  /** From now on, tunnels to loopback port `port` end at the loopback port `to` (another stand-in the
   * web build names by a fixed address) instead of the backend stand-in. */
  route(port: number, to: number): void;
}

/** Paths of the programs a test needs; see `paths` in program.ts. */
export interface BackendPaths {
  readonly backend: string;
  readonly makeCertificate: string;
  readonly fonts: string;
}

const loopbackHosts = new Set(['127.0.0.1', 'localhost', '[::1]', '::1']);

/** Starts the stand-in in test mode with its data under `dir`, and the proxy in front of it.
 * `hosts` are further names its certificate carries (the update feed's and AI providers' hosts, which libcurl in the
 * program is pointed at through its test route). */
export async function startBackend(
  dir: string,
  paths: BackendPaths,
  hosts: readonly string[],
  cleanup: Cleanup,
  log: Log,
): Promise<Backend> {
  await run('bash', [paths.makeCertificate, dir, 'localhost', '127.0.0.1', ...hosts]);
  const certificate = join(dir, 'server.pem');
  const ca = join(dir, 'ca.pem');
  const child = start(cleanup, log, 'backend stand-in', paths.backend, [
    '--port', '0', '--data', join(dir, 'backend.sqlite'), '--test-mode', '--fonts', paths.fonts, '--web', paths.web,
    '--tls-cert', certificate, '--tls-key', join(dir, 'server.key'),
  ], { stdio: ['ignore', 'pipe', 'pipe'] });
  const url = await firstLine(child, child.process.stdout!, 15_000);
  const port = Number(new URL(url).port);
  const caBytes = readFileSync(ca);

  const refused: string[] = [];
  const routes = new Map<number, number>();
  const proxy = await startProxy(port, routes, refused, log);
  cleanup.add(() => new Promise<void>((resolve) => proxy.server.close(() => resolve())));
  cleanup.add(() => proxy.sockets.forEach((socket) => socket.destroy()));
  log.note(`backend stand-in at ${url}, proxy at ${proxy.url}`);

  const call: Backend['call'] = (method, path, body, headers = {}) =>
    new Promise((resolve, reject) => {
      const payload = body === undefined ? undefined : JSON.stringify(body);
      const req = request(`${url}${path}`, {
        method,
        ca: caBytes,
        headers: { ...headers, ...(payload ? { 'content-type': 'application/json', 'content-length': Buffer.byteLength(payload) } : {}) },
      }, (res) => {
        let text = '';
        res.on('data', (chunk: Buffer) => (text += chunk.toString()));
        res.on('end', () => {
          let parsed: unknown = text;
          try {
            parsed = text ? JSON.parse(text) : null;
          } catch {
            // not JSON: the text itself
          }
          resolve({ status: res.statusCode ?? 0, body: parsed });
        });
      });
      req.once('error', reject);
      req.end(payload);
    });

  return {
    url,
    port,
    certificate,
    ca,
    proxy: proxy.url,
    refused,
    call,
    async calls() {
      const answer = await call('GET', '/test/v1/calls');
      return ((answer.body as { data?: Record<string, number> })?.data) ?? {};
    },
    route: (from, to) => void routes.set(from, to),
  };
}

interface Proxy {
  readonly server: Server;
  readonly url: string;
  readonly sockets: Set<Socket>;
}

// A CONNECT proxy: tunnels to a loopback host end at the stand-in (or where `routes` sends their
// port); every other request is refused. TLS runs end to end through the tunnel, so the program checks the stand-in's certificate.
function startProxy(backendPort: number, routes: ReadonlyMap<number, number>, refused: string[], log: Log): Promise<Proxy> {
  const sockets = new Set<Socket>();
  const server = createServer((req, res) => {
    refused.push(`${req.method} ${req.url}`);
    res.writeHead(403).end();
  });
  server.on('connect', (req: IncomingMessage, client: Socket, head: Buffer) => {
    sockets.add(client);
    client.once('close', () => sockets.delete(client));
    client.on('error', () => client.destroy());
    const target = req.url ?? '';
    const host = target.slice(0, target.lastIndexOf(':'));
    if (!loopbackHosts.has(host)) {
      refused.push(target);
      log.note(`proxy refused ${target}`);
      client.end('HTTP/1.1 403 Forbidden\r\n\r\n');
      return;
    }
    const upstream = connect(routes.get(Number(target.slice(target.lastIndexOf(':') + 1))) ?? backendPort, '127.0.0.1', () => {
      client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      if (head.length > 0) upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    sockets.add(upstream);
    upstream.once('close', () => {
      sockets.delete(upstream);
      client.destroy();
    });
    upstream.on('error', () => client.destroy());
    client.once('close', () => upstream.destroy());
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      resolve({ server, url: `http://127.0.0.1:${port}`, sockets });
    });
  });
}
