// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { FLUSH_EVENT, onFlushRequest, requestFlush } from './flush';

const disposers: (() => void)[] = [];
afterEach(() => disposers.splice(0).forEach((dispose) => dispose()));

describe('flush requests', () => {
  it('answers at once when nothing is registered', async () => {
    let answered = false;
    const flushed = requestFlush().then(() => { answered = true; });
    await Promise.resolve();
    await Promise.resolve();
    expect(answered).toBe(true);
    await flushed;
  });

  it('waits for every handler, also one that fails, and stops after unregistering', async () => {
    const done: string[] = [];
    let release: () => void = () => {};
    disposers.push(onFlushRequest(() => new Promise<void>((resolve) => { release = () => { done.push('slow'); resolve(); }; })));
    disposers.push(onFlushRequest(() => { done.push('quick'); }));
    const dispose = onFlushRequest(() => { throw new Error('disk full'); });
    let answered = false;
    const flushed = requestFlush().then(() => { answered = true; });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(done).toEqual(['quick']);
    expect(answered).toBe(false);
    release();
    await flushed;
    expect(done).toEqual(['quick', 'slow']);

    dispose();
    disposers.splice(0).forEach((d) => d());
    done.length = 0;
    await requestFlush();
    expect(done).toEqual([]);
  });

  it('runs a handler for an event without the shell detail and keeps its failure quiet', async () => {
    let ran = 0;
    disposers.push(onFlushRequest(async () => { ran += 1; throw new Error('ignored'); }));
    window.dispatchEvent(new Event(FLUSH_EVENT));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(ran).toBe(1);
  });
});
