// The fixed two-device cases the random worlds once found, over the in-memory cloud.
import { describe, expect, it } from 'vitest';
import {
  keepSavingAfterAConflictInTheEditor, movesOnBothLeaveNoBookCopies, newerVersionFollowsItsOwnOlder, ownChangeComingBack,
  trashedTwiceIsOne, writeAfterAMoveElsewhere,
} from './fixtures/convergenceScenarios';
import { MemoryCloud, type MemoryCloudProvider } from './fixtures/memoryCloud';
import { testBook, testTime, useSyncDevices } from './fixtures/syncDevice';

const open = useSyncDevices();

describe('two devices over the in-memory cloud', () => {
  const connected = () => {
    const cloud = new MemoryCloud();
    return (name: string) => open(name, cloud);
  };

  it('keep writing after one moved a document between books', () => writeAfterAMoveElsewhere(connected()));

  it('recognise their own change coming back under the other\'s', () =>
    ownChangeComingBack(connected(), (device) => {
      (device.provider as MemoryCloudProvider).after('push', () => {
        throw new Error('The network connection was lost');
      });
    }));

  it('keep one document trashed on both, and a purge purged', () => trashedTwiceIsOne(connected()));

  it('keep saving from the editor after a conflict took its document', () => keepSavingAfterAConflictInTheEditor(connected()));

  it('let a newer version follow its own older one whose reply was lost, with no copy', () =>
    newerVersionFollowsItsOwnOlder(connected(), (device) => {
      (device.provider as MemoryCloudProvider).after('push', () => {
        throw new Error('The network connection was lost');
      });
    }));

  it.each([['the mover', false], ['the renamer', true]])('copy no book when both move documents between the same books, %s syncing first', (_first, renamerFirst) =>
    movesOnBothLeaveNoBookCopies(connected(), renamerFirst as boolean));
});

describe('a pull that replays versions already met', () => {
  it('resolves a conflict once: a copy renamed since keeps its name', async () => {
    const cloud = new MemoryCloud();
    const a = await open('device-a', cloud);
    const b = await open('device-b', cloud);
    await a.content.saveBook(testBook('book-1'));
    await a.content.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Sea', body: '바다.', imageAttachmentIds: [], createdAt: testTime(0), updatedAt: testTime(1) });
    await a.sync();
    await b.sync();
    const edit = async (device: typeof a, body: string, minute: number) => {
      const { editorVersion: _shown, ...current } = (await device.content.getDocument('doc-1'))!;
      await device.content.saveDocument({ ...current, body, updatedAt: testTime(minute) });
    };
    await edit(a, '바다. A가 썼다.', 2);
    await a.sync();
    await edit(b, '바다. B가 썼다.', 3);
    expect(await b.sync()).toMatchObject({ conflicts: 1 });
    const [copy] = await b.database.getAllAsync<{ id: string; title: string }>("SELECT id, title FROM documents WHERE id LIKE 'conflict:%'");
    const { editorVersion: _shown, ...copied } = (await b.content.getDocument(copy.id))!;
    await b.content.saveDocument({ ...copied, title: 'Sea, the other text', updatedAt: testTime(4) });
    await b.sync();

    // The cursor goes back to the start: every version of doc-1 comes again.
    await b.store.setCursor('c:0');
    await b.sync();
    await a.sync();
    for (const device of [a, b]) {
      const rows = await device.database.getAllAsync('SELECT id, title, body FROM documents WHERE deleted_at IS NULL ORDER BY id');
      expect(rows).toHaveLength(2);
      expect(rows).toContainEqual({ id: copy.id, title: 'Sea, the other text', body: copied.body });
      expect(await device.store.listPending(10)).toEqual([]);
    }
  });
});
