// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import type { ManuscriptSnapshot } from '@/records';
import { useTestRoot } from '@/testing/reactRoot';
import { useManuscriptArchiveActions, useManuscriptRestoration } from './archiveActions';

const view = useTestRoot();
const version: ManuscriptSnapshot = {
  id: 'snapshot:1', documentId: 'd', manuscriptId: 'd', stage: 0, title: 'T', body: '', imageAttachmentIds: [], createdAt: '2026-01-01T00:00:00.000Z',
};

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

describe('archive and rename actions', () => {
  it('run one at a time, keep the dialog with its error after a failure, and cut names as typed', async () => {
    const calls: string[] = [];
    const pending = deferred<boolean>();
    let answer: Promise<boolean> = pending.promise;
    const seen: { current?: ReturnType<typeof useManuscriptArchiveActions> } = {};
    function Actions() {
      seen.current = useManuscriptArchiveActions({
        onArchive: (name) => {
          calls.push(name);
          return answer;
        },
        onRenameArchived: (id, name) => {
          calls.push(`${id}=${name}`);
          throw new Error('stored state refused it');
        },
      });
      return null;
    }
    await act(async () => view.root.render(<Actions />));
    await act(async () => seen.current?.openArchive('x'.repeat(120)));
    expect(seen.current?.dialog?.name).toBe('x'.repeat(100));
    // 100 clusters that need more than 100 UTF-16 units are cut to what the stored state takes.
    await act(async () => seen.current?.setName('👩‍👩‍👧'.repeat(100)));
    expect(seen.current?.dialog?.name).toBe('👩‍👩‍👧'.repeat(12));

    let first!: Promise<void>;
    await act(async () => {
      first = seen.current!.confirm();
    });
    await act(async () => seen.current?.confirm());
    expect(calls).toHaveLength(1);
    expect(seen.current?.busy).toBe(true);
    await act(async () => {
      pending.resolve(false);
      await first;
    });
    expect(seen.current?.dialog).toMatchObject({ kind: 'archive', failed: true });

    answer = Promise.resolve(true);
    await act(async () => seen.current?.confirm());
    expect(seen.current?.dialog).toBeNull();

    await act(async () => seen.current?.openRename('Old', version));
    await act(async () => seen.current?.confirm());
    expect(calls.at(-1)).toBe('snapshot:1=Old');
    expect(seen.current?.dialog).toMatchObject({ kind: 'rename', failed: true, version });
  });

  it('a confirm pressed before the last typed name is drawn saves that name', async () => {
    const renamed: string[] = [];
    const seen: { current?: ReturnType<typeof useManuscriptArchiveActions> } = {};
    function Actions() {
      seen.current = useManuscriptArchiveActions({ onRename: (name) => void renamed.push(name) });
      return null;
    }
    await act(async () => view.root.render(<Actions />));
    await act(async () => seen.current?.openRename('First draft'));
    await act(async () => {
      const drawn = seen.current!;
      drawn.setName('  Final version ');
      await drawn.confirm();
    });
    expect(renamed).toEqual(['  Final version ']);
    expect(seen.current?.dialog).toBeNull();
  });

  it('restoration closes on true and shows the error on false or a failure', async () => {
    const answers: (() => boolean | Promise<boolean>)[] = [() => false, () => Promise.reject(new Error('offline')), () => true];
    const seen: { current?: ReturnType<typeof useManuscriptRestoration> } = {};
    function Restore() {
      seen.current = useManuscriptRestoration(() => answers.shift()!());
      return null;
    }
    await act(async () => view.root.render(<Restore />));
    await act(async () => seen.current?.ask(version));
    for (const expected of [{ failed: true }, { failed: true }]) {
      await act(async () => seen.current?.confirm());
      expect(seen.current?.pending).toMatchObject(expected);
    }
    await act(async () => seen.current?.confirm());
    expect(seen.current?.pending).toBeNull();
  });
});
