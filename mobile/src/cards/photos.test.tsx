// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { useTestRoot } from '@/testing/reactRoot';
import { usePhotoAttachment } from './photos';
import { TaskGate } from './taskGate';

const view = useTestRoot();

function deferred() {
  let resolve!: (value: string | undefined) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<string | undefined>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

async function mount(pick: () => Promise<string | undefined>, apply: (id: string, url: string) => void) {
  const seen: { current?: ReturnType<typeof usePhotoAttachment> } = {};
  function Host() {
    seen.current = usePhotoAttachment(apply, pick);
    return null;
  }
  await act(async () => view.root.render(<Host />));
  return seen;
}

describe('photo attachment', () => {
  it('applies a finished pick, and reports limit and load failures apart', async () => {
    const applied: string[] = [];
    let next = deferred();
    const seen = await mount(() => next.promise, (id, url) => applied.push(`${id}:${url}`));
    let started: Promise<void> = Promise.resolve();
    await act(async () => {
      started = seen.current!.pick('a');
    });
    await act(async () => {
      next.resolve('data:image/jpeg;base64,AA');
      await started;
    });
    expect(applied).toEqual(['a:data:image/jpeg;base64,AA']);
    expect(seen.current!.busy).toBe(false);

    for (const [message, error] of [['CAST_PHOTO_LIMIT', 'limit'], ['PHOTO_TOO_LARGE', 'limit'], ['IMAGE_DECODE_FAILED', 'load']]) {
      next = deferred();
      await act(async () => {
        started = seen.current!.pick('a');
      });
      await act(async () => {
        next.reject(new Error(message));
        await started;
      });
      expect(seen.current!.error).toBe(error);
    }
  });

  it('drops a photo whose view closed before the pick finished', async () => {
    const applied: string[] = [];
    const pending = deferred();
    const seen = await mount(() => pending.promise, (id) => applied.push(id));
    let started: Promise<void> = Promise.resolve();
    await act(async () => {
      started = seen.current!.pick('a');
    });
    await act(async () => view.root.render(<></>));
    pending.resolve('data:image/jpeg;base64,AA');
    await started;
    expect(applied).toEqual([]);
  });

  it('a task gate honours only the latest work per target, until it closes', () => {
    const gate = new TaskGate();
    const first = gate.begin('a');
    const second = gate.begin('a');
    const other = gate.begin('b');
    expect([gate.valid(first), gate.valid(second), gate.valid(other)]).toEqual([false, true, true]);
    gate.cancel('b');
    expect(gate.valid(other)).toBe(false);
    gate.close();
    expect(gate.valid(second)).toBe(false);
    expect(gate.valid(gate.begin('a'))).toBe(true);
  });
});
