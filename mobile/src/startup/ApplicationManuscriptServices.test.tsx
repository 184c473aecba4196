// @vitest-environment happy-dom
// The editors' and reading views' services as the application mounts them, over real stores and a cloud.
import { act } from 'react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { EditorContentProvider } from '@/editor/editorContent';
import { type ManuscriptServices, useManuscriptServices } from '@/editor/manuscript';
import { type ManuscriptVersions, useManuscriptVersions } from '@/editor/versions';
import { baseI18nInitialization, i18n } from '@/i18n';
import { LifecycleProvider } from '@/overlay';
import type { ManuscriptSnapshot } from '@/records';
import { NetworkProvider } from '@/storage';
import { SyncProvider } from '@/sync/context/SyncProvider';
import { MemoryCloud, MemoryCloudProvider } from '@/sync/fixtures/memoryCloud';
import { FAST_SYNC_SCHEDULE, fixtureSyncRuntime, localChangeFeed, openSyncLibrary, testNetwork } from '@/sync/fixtures/syncLibrary';
import { useTestRoot } from '@/testing/reactRoot';
import { ApplicationManuscriptServices } from './ApplicationManuscriptServices';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
const view = useTestRoot();
const AT = '2026-03-01T00:00:00.000Z';

describe('the application\'s manuscript services', () => {
  it('download a picture another device stored, so a version holding it restores', async () => {
    const cloud = new MemoryCloud();
    // Another device wrote a document with a picture.
    const elsewhere = await openSyncLibrary(new MemoryCloudProvider(cloud));
    await elsewhere.backend.controller.connect();
    const picture = await elsewhere.content.saveAttachment(new Uint8Array([5, 6, 7]), 'image/png');
    await elsewhere.content.saveBook({ id: 'b1', title: 'Harbour', createdAt: AT, updatedAt: AT });
    await elsewhere.content.saveDocument({
      id: 'd1', bookId: 'b1', title: 'Arrival', body: `![](attachment:${picture.contentHash})`, imageAttachmentIds: [picture.contentHash], createdAt: AT, updatedAt: AT,
    });
    await elsewhere.backend.controller.sync();

    // This device has the document but never downloaded the picture.
    const here = await openSyncLibrary(new MemoryCloudProvider(cloud));
    await here.backend.controller.connect();
    await here.backend.controller.sync();
    expect(await here.content.getDocument('d1')).toMatchObject({ title: 'Arrival' });
    expect(await here.content.hasAttachmentContent(picture.contentHash)).toBe(false);

    let services: ManuscriptServices | undefined;
    let versions: ManuscriptVersions | undefined;
    function Probe() {
      services = useManuscriptServices();
      versions = useManuscriptVersions('d1', false);
      return null;
    }
    await act(async () => view.root.render(
      <LifecycleProvider>
        <NetworkProvider service={testNetwork(true)}>
          <SyncProvider service={here.service} runtime={fixtureSyncRuntime} localChanges={localChangeFeed()} schedule={FAST_SYNC_SCHEDULE}>
            <EditorContentProvider getStore={async () => here.content}>
              <ApplicationManuscriptServices><Probe /></ApplicationManuscriptServices>
            </EditorContentProvider>
          </SyncProvider>
        </NetworkProvider>
      </LifecycleProvider>,
    ));
    await act(async () => vi.waitFor(async () => expect(await here.backend.controller.getSnapshot().connection.kind).toBe('connected')));
    const first = services;

    const version = { imageAttachmentIds: [picture.contentHash] } as unknown as ManuscriptSnapshot;
    await act(async () => {
      await vi.waitFor(() => versions!.prepareRestore(version), { timeout: 5000 });
    });
    expect(await here.content.getAttachmentContent(picture.contentHash)).toEqual({ bytes: new Uint8Array([5, 6, 7]), mimeType: 'image/png' });
    // Editors keep the services they started with, so they stay the same object while sync's state moves.
    expect(services).toBe(first);
  });
});
