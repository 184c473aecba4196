// The write-lease client against the backend stand-in over real HTTP on loopback.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { type BackendStandIn, startBackendStandIn } from '@/testing/backendStandIn';
import { DocumentWriteLeaseController } from './DocumentWriteLeaseController';
import { type BackendRequester, HttpDocumentWriteLeaseGateway } from './HttpDocumentWriteLeaseGateway';

let standIn: BackendStandIn;
beforeAll(async () => {
  standIn = await startBackendStandIn();
}, 30_000);
afterAll(async () => {
  await standIn?.stop();
});

// The requests of one device: its session token on every call; an error answer rejects with its status and code.
function deviceRequester(token: string): BackendRequester {
  return async (path, init) => {
    const headers = new Headers(init.headers);
    headers.set('authorization', `Device ${token}`);
    const response = await fetch(`${standIn.url}${path}`, { ...init, headers });
    const body = (await response.json()) as { error?: { code: string } };
    if (!response.ok) throw Object.assign(new Error(`HTTP ${response.status}`), { status: response.status, code: body.error?.code });
    return body;
  };
}

async function bootstrap(key: string): Promise<{ library: string; gateway: HttpDocumentWriteLeaseGateway }> {
  const response = await fetch(`${standIn.url}/api/v1/identity/bootstrap`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'idempotency-key': key },
    body: JSON.stringify({ deviceId: `device-${key}` }),
  });
  const { data } = (await response.json()) as { data: { identity: { id: string }; session: { accessToken: string } } };
  return { library: data.identity.id, gateway: new HttpDocumentWriteLeaseGateway(deviceRequester(data.session.accessToken)) };
}

describe('HttpDocumentWriteLeaseGateway', () => {
  it('acquires, is blocked while held, beats and releases', async () => {
    const { library, gateway } = await bootstrap('lease-a');
    const first = await gateway.acquire(library, library);
    expect(first).toMatchObject({ status: 'acquired', fencingToken: 1 });
    const second = await gateway.acquire(library, library);
    expect(second).toEqual({ status: 'blocked', retryAfter: first.status === 'acquired' ? first.expiresAt : '' });
    const beat = await gateway.heartbeat(library, library, 1);
    expect(beat.fencingToken).toBe(1);
    await gateway.release(library, library, 1);
    expect(await gateway.acquire(library, library)).toMatchObject({ status: 'acquired', fencingToken: 2 });
    await expect(gateway.heartbeat(library, library, 1)).rejects.toMatchObject({ status: 409 });
  });

  it('may not lease another library, and refuses ids that are not UUIDs before sending', async () => {
    const mine = await bootstrap('lease-b');
    const theirs = await bootstrap('lease-c');
    await expect(mine.gateway.acquire(theirs.library, theirs.library)).rejects.toMatchObject({ status: 403, code: 'FORBIDDEN' });
    await expect(mine.gateway.acquire('library-1', mine.library)).rejects.toThrow();
  });

  it('lets a second device of the library write once the first released the lease', async () => {
    const { library, gateway } = await bootstrap('lease-d');
    const order: string[] = [];
    const first = new DocumentWriteLeaseController(gateway, library, library).runExclusive(async () => {
      order.push('first starts');
      await new Promise((resolve) => setTimeout(resolve, 300));
      order.push('first ends');
    });
    await new Promise((resolve) => setTimeout(resolve, 50));
    const second = new DocumentWriteLeaseController(gateway, library, library).runExclusive(async (token) => {
      order.push(`second writes with ${token}`);
    });
    await Promise.all([first, second]);
    expect(order).toEqual(['first starts', 'first ends', 'second writes with 2']);
  });

  it('refuses answers that do not match the lease schemas', async () => {
    const answers: unknown[] = [
      { data: { status: 'acquired', fencingToken: 0, expiresAt: '2026-03-01T09:30:00.000Z' } },
      { data: { status: 'blocked' } },
      { status: 'acquired', fencingToken: 1, expiresAt: '2026-03-01T09:30:00.000Z' },
    ];
    const gateway = new HttpDocumentWriteLeaseGateway(async () => answers.shift());
    const id = '0b7d3f39-7e6a-4f5d-9a40-5a3a2f7b1c11';
    for (let index = 0; index < 3; index += 1) await expect(gateway.acquire(id, id)).rejects.toThrow();
  });
});
