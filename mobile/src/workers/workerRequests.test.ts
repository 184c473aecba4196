import { afterEach, describe, expect, it, vi } from 'vitest';
import { WorkerRequests } from './workerRequests';

type Reply = { id: number; doubled?: number; error?: string };

// A worker answering on a later task; `refuse` makes a post throw as an uncloneable message does.
class FakeWorker {
  onmessage: ((event: { data: Reply }) => void) | null = null;
  onerror: (() => void) | null = null;
  terminated = false;
  refuse = false;
  readonly posted: { id: number; value: number }[] = [];
  postMessage(message: { id: number; value: number }) {
    if (this.refuse) throw new DOMException('could not be cloned', 'DataCloneError');
    this.posted.push(message);
    setTimeout(() => {
      const data = message.value < 0 ? { id: message.id, error: 'negative' } : { id: message.id, doubled: message.value * 2 };
      this.onmessage?.({ data });
    }, 0);
  }
  terminate() {
    this.terminated = true;
  }
}

function requests(start: () => Worker = () => new FakeWorker() as unknown as Worker) {
  const failed = vi.fn();
  const here = vi.fn((value: number) => value * 2);
  const client = new WorkerRequests<number, Reply, number>({
    start,
    here,
    read: (reply) => {
      if (reply.error !== undefined) throw new Error(reply.error);
      return reply.doubled!;
    },
    failed,
  });
  return { client, failed, here };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('requests to a worker', () => {
  it('answers each request with its own reply and rejects with the error a reply carries', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    const worker = new FakeWorker();
    const { client, here } = requests(() => worker as unknown as Worker);
    const received: boolean[] = [];
    const answers = Promise.all([1, 2, 3].map((value) => client.request(value, (id) => ({ id, value }), (got) => received.push(got))));
    await expect(answers).resolves.toEqual([2, 4, 6]);
    await expect(client.request(-1, (id) => ({ id, value: -1 }))).rejects.toThrow('negative');
    expect(worker.posted.map((message) => message.id)).toEqual([1, 2, 3, 4]);
    expect(received).toEqual([true, true, true]);
    expect(here).not.toHaveBeenCalled();
  });

  it.each([
    ['no worker can run here', false, () => new FakeWorker() as unknown as Worker],
    ['the worker cannot start', true, () => { throw new Error('blocked'); }],
  ])('works on the calling thread when %s', async (_case, workers, start) => {
    if (workers) vi.stubGlobal('Worker', FakeWorker);
    else vi.stubGlobal('Worker', undefined);
    const { client, here } = requests(start);
    const received: boolean[] = [];
    expect(client.prepare()).toBe(false);
    await expect(client.request(5, (id) => ({ id, value: 5 }), (got) => received.push(got))).resolves.toBe(10);
    expect(received).toEqual([false]);
    expect(here).toHaveBeenCalledWith(5);
  });

  it('works here what could not be posted, and still sends the next request', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    const worker = new FakeWorker();
    const { client, here } = requests(() => worker as unknown as Worker);
    worker.refuse = true;
    const received: boolean[] = [];
    await expect(client.request(4, (id) => ({ id, value: 4 }), (got) => received.push(got))).resolves.toBe(8);
    worker.refuse = false;
    await expect(client.request(6, (id) => ({ id, value: 6 }), (got) => received.push(got))).resolves.toBe(12);
    expect(received).toEqual([false, true]);
    expect(here.mock.calls).toEqual([[4]]);
  });

  it('works here what waited for a worker that failed, and everything after, without starting another', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    const worker = new FakeWorker();
    worker.postMessage = function post(this: FakeWorker, message) {
      this.posted.push(message);
      setTimeout(() => this.onerror?.(), 0);
    };
    const start = vi.fn(() => worker as unknown as Worker);
    const { client, failed, here } = requests(start);
    await expect(Promise.all([client.request(1, (id) => ({ id, value: 1 })), client.request(2, (id) => ({ id, value: 2 }))]))
      .resolves.toEqual([2, 4]);
    await expect(client.request(3, (id) => ({ id, value: 3 }))).resolves.toBe(6);
    expect(worker.terminated).toBe(true);
    expect(failed).toHaveBeenCalledTimes(1);
    expect(start).toHaveBeenCalledTimes(1);
    expect(here.mock.calls).toEqual([[1], [2], [3]]);
  });
});
