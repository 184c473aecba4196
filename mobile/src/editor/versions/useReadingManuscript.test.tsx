// @vitest-environment happy-dom
// The reading view's rename against a save of another window, over the real content store in SQLite.
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { LocalContentProvider, SqliteContentStore, type DocumentChange } from '@/content';
import { BOOK, plainDocument, seedDocument, T1 } from '@/content/editorTesting';
import { DEVICE, REPLICA, useContentFixture } from '@/content/testing';
import { useTestRoot } from '@/testing/reactRoot';
import { useReadingManuscript } from './useReadingManuscript';

const fixture = useContentFixture();
const view = useTestRoot();

// This window's store, with another window's save landing the moment this one has read the document:
// right after a read of its own, or, for a read inside a write's transaction, as soon as that allows.
function withSaveOfAnotherWindow(store: SqliteContentStore, save: () => Promise<void>): SqliteContentStore {
  let landed: Promise<void> | undefined;
  const land = () => (landed ??= save());
  return new Proxy(store, {
    get(target, property) {
      if (property === 'getDocument') {
        return async (id: string) => {
          const read = await target.getDocument(id);
          await land();
          return read;
        };
      }
      if (property === 'saveDocumentChange') {
        return async (id: string, change: DocumentChange) => {
          const written = await target.saveDocumentChange(id, (stored, reader) => {
            void land();
            return change(stored, reader);
          });
          await landed;
          return written;
        };
      }
      const value: unknown = Reflect.get(target, property, target);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
}

describe('reading view rename', () => {
  it('keeps the text another window saved while the rename was under way', async () => {
    const stored = plainDocument({ body: 'First text' });
    await seedDocument(fixture().context, stored);
    const other = new SqliteContentStore(fixture().database, REPLICA, DEVICE);
    const store = withSaveOfAnotherWindow(fixture().store, () => other.saveDocument({ ...stored, body: 'Written in the other window', updatedAt: T1 }));
    let renameCurrent!: (name: string) => Promise<void>;
    function Probe() {
      ({ renameCurrent } = useReadingManuscript(stored.id, () => undefined, false));
      return null;
    }
    await act(async () => view.root.render(<LocalContentProvider getContentStore={async () => store}><Probe /></LocalContentProvider>));

    await act(async () => renameCurrent('Second draft'));

    const shown = await new SqliteContentStore(fixture().database, REPLICA, DEVICE).getDocument(stored.id);
    expect(shown).toMatchObject({ bookId: BOOK, body: 'Written in the other window', manuscript: { name: 'Second draft' } });
  });
});
