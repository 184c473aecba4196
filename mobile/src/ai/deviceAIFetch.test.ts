import { afterEach, describe, expect, it } from 'vitest';
import { uninstallFakeShell } from '@/shell/fakeShell';
import { deviceAIFetch } from './deviceAIFetch';
import { installFakeRelay, type FakeRelay, type RelayAnswer } from './testing/fakeRelay';

const COMPLETIONS = 'https://api.openai.com/v1/chat/completions';
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let current: FakeRelay | undefined;
// Channels of a request still ending would otherwise be closed in the next test's fake shell.
afterEach(async () => {
  await current?.settled();
  current = undefined;
  uninstallFakeShell();
});

const answering = (answer: RelayAnswer) => {
  current = installFakeRelay(() => answer);
  return current;
};

describe('deviceAIFetch', () => {
  it('relays the request and streams status and body into a response', async () => {
    const relay = answering({ status: 200, pieces: ['data: 1\n\n', new Uint8Array([0xed, 0x95]), new Uint8Array([0x9c, 0x0a])] });
    const response = await deviceAIFetch(COMPLETIONS, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer sk-1' },
      body: '{"stream":true}',
    });
    expect(response.status).toBe(200);
    expect(await response.text()).toBe('data: 1\n\n한\n');
    expect(relay.requests).toEqual([{
      id: expect.stringMatching(UUID), url: COMPLETIONS, method: 'POST',
      headers: { 'content-type': 'application/json', authorization: 'Bearer sk-1' }, body: '{"stream":true}',
    }]);
    expect(relay.shell.calls.map((call) => call.args.channel)).toEqual([expect.stringMatching(/^__CHANNEL__:\d+$/)]);
    expect(relay.shell.openChannels()).toEqual([]);
    expect(relay.cancels).toEqual([]);
  });

  it('sends GET by default, no body unless it is text, and a new id for every request', async () => {
    const relay = answering({ status: 404, pieces: ['missing'] });
    const first = await deviceAIFetch(new URL('https://api.openai.com/v1/models'));
    expect([first.status, await first.text()]).toEqual([404, 'missing']);
    await (await deviceAIFetch(COMPLETIONS, { method: 'POST', body: new Uint8Array([1]) })).text();
    expect(relay.requests.map(({ method, body, headers }) => ({ method, body, headers }))).toEqual([
      { method: 'GET', body: null, headers: {} },
      { method: 'POST', body: null, headers: {} },
    ]);
    expect(relay.requests[0].id).not.toBe(relay.requests[1].id);
  });

  it.each([
    ['a host outside the allow-list', 'https://example.com/v1/models', 'Unsupported personal AI destination'],
    ['plain HTTP', 'http://api.openai.com/v1/models', 'Unsupported personal AI destination'],
    ['a path outside the allow-list', 'https://api.openai.com/v1/files', 'Unsupported personal AI destination'],
  ])('refuses %s before any command', async (_name, url, error) => {
    const relay = answering({});
    await expect(deviceAIFetch(url)).rejects.toThrow(error);
    expect(relay.shell.calls).toEqual([]);
  });

  it('refuses an already cancelled signal with a plain error before any command', async () => {
    const relay = answering({});
    const controller = new AbortController();
    controller.abort();
    const failure = await deviceAIFetch(COMPLETIONS, { signal: controller.signal }).catch((error: unknown) => error);
    expect(failure).toEqual(new Error('Personal request cancelled'));
    expect((failure as Error).name).toBe('Error');
    expect(relay.shell.calls).toEqual([]);
  });

  it('rejects the pending response when the relay fails before the status', async () => {
    const relay = answering({ refuse: 'Unsupported personal header' });
    await expect(deviceAIFetch(COMPLETIONS)).rejects.toThrow('Personal AI request failed');
    expect(relay.shell.openChannels()).toEqual([]);
  });

  it('ends the body with the failure when the relay fails mid-stream', async () => {
    answering({ pieces: ['data: 1\n\n', 'data: 2\n\n'], failAfter: 1 });
    const response = await deviceAIFetch(COMPLETIONS, { method: 'POST' });
    const reader = response.body!.getReader();
    expect(new TextDecoder().decode((await reader.read()).value)).toBe('data: 1\n\n');
    await expect(reader.read()).rejects.toThrow('Personal AI request failed');
  });

  it('stops the relay when the signal is cancelled while the body streams', async () => {
    const relay = answering({ pieces: ['data: 1\n\n'], hold: true });
    const controller = new AbortController();
    const response = await deviceAIFetch(COMPLETIONS, { method: 'POST', signal: controller.signal });
    const reader = response.body!.getReader();
    await reader.read();
    controller.abort();
    await expect(reader.read()).rejects.toThrow('Personal AI request failed');
    expect(relay.cancels).toEqual([relay.requests[0].id]);
    await expect.poll(() => relay.running()).toEqual([]);
    await expect.poll(() => relay.shell.openChannels()).toEqual([]);
  });

  it('repeats a cancel sent before the ready message when that message arrives', async () => {
    const relay = answering({ pieces: ['data: 1\n\n'], hold: true });
    const controller = new AbortController();
    const pending = deviceAIFetch(COMPLETIONS, { method: 'POST', signal: controller.signal });
    controller.abort(); // before the relay registered the id: this cancel finds nothing
    await expect(pending).rejects.toThrow('Personal AI request failed');
    await expect.poll(() => relay.cancels.length).toBe(2);
    const id = relay.requests[0].id;
    expect(relay.cancels).toEqual([id, id]);
    await expect.poll(() => relay.running()).toEqual([]);
  });

  it('stops the relay when the reader cancels the body', async () => {
    const relay = answering({ pieces: ['data: 1\n\n'], hold: true });
    const response = await deviceAIFetch(COMPLETIONS, { method: 'POST' });
    await response.body!.cancel();
    expect(relay.cancels).toEqual([relay.requests[0].id]);
    await expect.poll(() => relay.running()).toEqual([]);
  });

  it.each([
    ['a message of another shape', [{ ready: false, status: '200', bytes: null, done: false }]],
    ['bytes that are not byte values', [{ ready: false, status: 200, bytes: null, done: false }, { ready: false, status: null, bytes: [256], done: false }]],
    ['bytes before the status', [{ ready: false, status: null, bytes: [1], done: false }]],
    ['a status no response can carry', [{ ready: false, status: 999, bytes: null, done: false }]],
  ])('fails and stops the relay on %s', async (_name, raw) => {
    const relay = answering({ raw });
    const outcome = deviceAIFetch(COMPLETIONS).then((response) => response.text());
    await expect(outcome).rejects.toThrow('Personal AI request failed');
    expect(relay.cancels).toEqual([relay.requests[0].id]);
  });

  it('hands out the pieces that came before a failure, then the failure', async () => {
    answering({ pieces: ['a', 'b'], failAfter: 2 });
    const response = await deviceAIFetch(COMPLETIONS);
    await current!.settled();
    const reader = response.body!.getReader();
    const text = new TextDecoder();
    expect(text.decode((await reader.read()).value)).toBe('a');
    expect(text.decode((await reader.read()).value)).toBe('b');
    await expect(reader.read()).rejects.toThrow('Personal AI request failed');
  });

  it('treats an answer without the done message as an incomplete body', async () => {
    answering({ raw: [{ ready: false, status: 200, bytes: null, done: false }, { ready: false, status: null, bytes: [65], done: false }] });
    const response = await deviceAIFetch(COMPLETIONS);
    await expect(response.text()).rejects.toThrow('Personal AI request failed');
  });

  it('gives a response without a body for a status that has none', async () => {
    answering({ status: 204 });
    const response = await deviceAIFetch(COMPLETIONS);
    expect([response.status, response.body]).toEqual([204, null]);
  });
});
