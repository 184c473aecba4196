// @vitest-environment happy-dom
// The public reader against a service on loopback that answers what each test makes it answer, as a service that
// replays old content or breaks would: what each answer shows, and that a replayed older revision is refused.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { act } from 'react';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { preferencesStorage } from '@/storage';
import { useTestRoot } from '@/testing/reactRoot';
import { encodeShareKey } from '../base64url';
import { encryptPublicSnapshot, type PublicSnapshot } from '../snapshotFormat';
import { PublicShareFailure, openPublicShare, usePublicShare, type PublicShareState } from './usePublicShare';

const TOKEN = 'A'.repeat(43);
const OTHER_TOKEN = 'B'.repeat(43);
const key = globalThis.crypto.getRandomValues(new Uint8Array(32));
const KEY_TEXT = encodeShareKey(key);
const random = (count: number) => globalThis.crypto.getRandomValues(new Uint8Array(count));

const snapshotAt = (createdAt: string, text = `Written at ${createdAt}`): PublicSnapshot => ({
  version: 1,
  createdAt,
  books: [{ title: 'Harbour', documents: [{ title: 'Arrival', markdown: text }] }],
});
const sealed = (snapshot: PublicSnapshot) => JSON.stringify(encryptPublicSnapshot(snapshot, key, random));

// What the service answers for each token's content, and how often it was asked.
let answers = new Map<string, { status: number; body: string }>();
let requests = 0;
let server: Server;
let base = '';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
  server = createServer((request, response) => {
    response.setHeader('access-control-allow-origin', '*');
    if (request.method === 'OPTIONS') {
      response.writeHead(204, { 'access-control-allow-headers': 'accept' }).end();
      return;
    }
    requests += 1;
    const token = /^\/public\/v1\/shares\/([^/]+)\/content$/.exec(request.url ?? '')?.[1] ?? '';
    const answer = answers.get(token) ?? { status: 404, body: '' };
    response.writeHead(answer.status, { 'content-type': 'application/octet-stream' });
    response.end(answer.body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
beforeEach(() => {
  localStorage.clear();
  answers = new Map();
  requests = 0;
});

const serve = (status: number, body: string, token = TOKEN) => answers.set(token, { status, body });
const failureOf = async (opening: Promise<unknown>) => {
  try {
    await opening;
  } catch (error) {
    expect(error).toBeInstanceOf(PublicShareFailure);
    return (error as PublicShareFailure).messageKey;
  }
  return 'opened';
};

describe('opening a share', () => {
  it.each([
    ['a sealed snapshot', 'opened', 200, () => sealed(snapshotAt('2026-03-01T09:00:00.000Z'))],
    ['a body that is not JSON', 'appMessages.message043', 200, () => '<html>Service unavailable</html>'],
    ['an empty body', 'appMessages.message043', 200, () => ''],
    ['JSON that is no sealed snapshot', 'appMessages.message043', 200, () => '{"algorithm":"none"}'],
    ['a snapshot sealed with another key', 'appMessages.message043', 200, () => JSON.stringify(encryptPublicSnapshot(snapshotAt('2026-03-01T09:00:00.000Z'), random(32), random))],
    ['404', 'appMessages.message042', 404, () => ''],
    ['410', 'appMessages.message042', 410, () => ''],
    ['500', 'publicReader.networkError', 500, () => 'oops'],
  ])('%s gives %s', async (_name, expected, status, body) => {
    serve(status, body());
    expect(await failureOf(openPublicShare(TOKEN, KEY_TEXT, base))).toBe(expected);
  });

  it('tells an unreachable service apart, and asks nothing without a well-formed token or a key', async () => {
    expect(await failureOf(openPublicShare(TOKEN, KEY_TEXT, 'http://127.0.0.1:9'))).toBe('publicReader.networkError');
    expect(await failureOf(openPublicShare('short', KEY_TEXT, base))).toBe('appMessages.message040');
    expect(await failureOf(openPublicShare(TOKEN, '', base))).toBe('appMessages.message041');
    expect(requests).toBe(0);
  });
});

describe('revisions', () => {
  const older = snapshotAt('2026-03-01T09:00:00.000Z', 'The first draft.');
  const newer = snapshotAt('2026-03-02T10:30:00.000Z', 'The corrected text.');

  it('refuses an older revision served again as current, per share, and keeps taking the newest', async () => {
    serve(200, sealed(older));
    expect((await openPublicShare(TOKEN, KEY_TEXT, base)).books[0].documents[0].markdown).toBe('The first draft.');
    serve(200, sealed(newer));
    expect((await openPublicShare(TOKEN, KEY_TEXT, base)).books[0].documents[0].markdown).toBe('The corrected text.');
    const replayed = sealed(older);
    serve(200, replayed);
    expect(await failureOf(openPublicShare(TOKEN, KEY_TEXT, base))).toBe('appMessages.message043');
    // The same revision sealed again (the publisher changed the preview), and the newest again, still open.
    serve(200, sealed(newer));
    expect(await failureOf(openPublicShare(TOKEN, KEY_TEXT, base))).toBe('opened');
    // Another share has a history of its own.
    serve(200, replayed, OTHER_TOKEN);
    expect(await failureOf(openPublicShare(OTHER_TOKEN, KEY_TEXT, base))).toBe('opened');
    // What was seen is kept on the device, beside the other preferences.
    expect(localStorage.getItem(`tavrin.preferences.publicShares.seen.v1.${TOKEN}`)).toBe('2026-03-02T10:30:00.000Z');
  });

  it('compares times, not texts, and lets through a time it cannot read', async () => {
    serve(200, sealed(snapshotAt('2026-03-02T10:30:00Z')));
    await openPublicShare(TOKEN, KEY_TEXT, base);
    // The same moment written with milliseconds and an offset is the same revision; a minute earlier is older.
    serve(200, sealed(snapshotAt('2026-03-02T19:30:00.000+09:00')));
    expect(await failureOf(openPublicShare(TOKEN, KEY_TEXT, base))).toBe('opened');
    serve(200, sealed(snapshotAt('2026-03-02T10:29:00.000Z')));
    expect(await failureOf(openPublicShare(TOKEN, KEY_TEXT, base))).toBe('appMessages.message043');
    serve(200, sealed(snapshotAt('not a time')));
    expect(await failureOf(openPublicShare(TOKEN, KEY_TEXT, base))).toBe('opened');
    // A stored value that is no time is no history.
    await preferencesStorage.set(`publicShares.seen.v1.${OTHER_TOKEN}`, 'garbage');
    serve(200, sealed(snapshotAt('2020-01-01T00:00:00.000Z')), OTHER_TOKEN);
    expect(await failureOf(openPublicShare(OTHER_TOKEN, KEY_TEXT, base))).toBe('opened');
  });
});

describe('the reader page state', () => {
  const host = useTestRoot();
  let state: PublicShareState = { snapshot: null, error: '', loading: true };
  function Probe() {
    state = usePublicShare(TOKEN, base);
    return null;
  }
  const reload = () => act(async () => window.dispatchEvent(new Event('focus')));
  const settled = async (check: () => boolean) => {
    for (let i = 0; i < 100 && !check(); i++) await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
    expect(check()).toBe(true);
  };

  beforeEach(() => {
    window.location.hash = `#${KEY_TEXT}`;
  });

  it('drops the text shown before when the service answers something that is not a share', async () => {
    serve(200, sealed(snapshotAt('2026-03-01T09:00:00.000Z', 'Shown text.')));
    await act(async () => host.root.render(<Probe />));
    await settled(() => state.snapshot !== null);
    serve(200, '{"truncated": ');
    await reload();
    await settled(() => state.error !== '');
    expect(state).toEqual({ snapshot: null, error: 'Unable to open the share.', loading: false });
  });

  it('keeps the text shown when the service cannot be reached, and drops it for a replayed older revision', async () => {
    serve(200, sealed(snapshotAt('2026-03-02T09:00:00.000Z', 'Newest text.')));
    await act(async () => host.root.render(<Probe />));
    await settled(() => state.snapshot !== null);
    serve(503, 'busy');
    await reload();
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(state.snapshot?.books[0].documents[0].markdown).toBe('Newest text.');
    serve(200, sealed(snapshotAt('2026-03-01T09:00:00.000Z', 'Old text.')));
    await reload();
    await settled(() => state.error !== '');
    expect(state).toEqual({ snapshot: null, error: 'Unable to open the share.', loading: false });
  });
});
