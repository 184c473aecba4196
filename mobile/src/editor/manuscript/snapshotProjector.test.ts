import { afterEach, describe, expect, it, vi } from 'vitest';
import { plainDocument, seedDocument } from '@/content/editorTesting';
import { useContentFixture } from '@/content/testing';
import { controllerOf, paragraphs } from './fixtures/manuscriptTesting';
import { prepareProseManuscript } from './prepareProseManuscript';
import type { ProjectionRequest } from './projectionProtocol';
import { projectSnapshot } from './snapshotProjection';
import { SnapshotProjector } from './snapshotProjector';

// A worker as the page runs it, answering on a later task; `broken` makes it fail as a worker that cannot load.
function fakeWorker(broken = false) {
  const started: FakeWorker[] = [];
  class FakeWorker {
    onmessage: ((event: { data: unknown }) => void) | null = null;
    onerror: (() => void) | null = null;
    terminated = false;
    constructor() {
      started.push(this);
    }
    postMessage(request: ProjectionRequest) {
      setTimeout(() => {
        if (broken) {
          this.onerror?.();
          return;
        }
        // The worker's own code, on a structured copy of the request.
        const { id, snapshot } = structuredClone(request);
        try {
          this.onmessage?.({ data: { id, projection: projectSnapshot(snapshot) } });
        } catch (error) {
          this.onmessage?.({ data: { id, error: (error as Error).message } });
        }
      }, 0);
    }
    terminate() {
      this.terminated = true;
    }
  }
  vi.stubGlobal('Worker', FakeWorker);
  return started;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('projecting checkpoints off the page\'s thread', () => {
  // Long enough to be worth the worker's round trip.
  const snapshot = paragraphs(['Hello *there*', 'second  paragraph', 'x'.repeat(20_000)], 3);

  it('projects a short document on the calling thread', async () => {
    const started = fakeWorker();
    const short = paragraphs(['Hello'], 1);
    expect(await new SnapshotProjector().project(short)).toEqual(projectSnapshot(short));
    expect(started).toHaveLength(0);
  });

  it('answers what the calling thread would, and refuses a snapshot with its reading error', async () => {
    const started = fakeWorker();
    const projector = new SnapshotProjector();
    const [projected, refused] = await Promise.allSettled([
      projector.project(snapshot),
      projector.project({ ...snapshot, schemaVersion: 2 }),
    ]);
    expect(started).toHaveLength(1);
    expect(projected).toEqual({ status: 'fulfilled', value: projectSnapshot(snapshot) });
    expect(refused).toMatchObject({ status: 'rejected', reason: new Error('UNSUPPORTED_PROSE_SCHEMA') });
  });

  it('projects on the calling thread what a worker that cannot run was given, and everything after', async () => {
    const started = fakeWorker(true);
    const projector = new SnapshotProjector();
    const first = projector.project(snapshot);
    expect(await first).toEqual(projectSnapshot(snapshot));
    expect(started[0].terminated).toBe(true);
    expect(await projector.project(snapshot)).toEqual(projectSnapshot(snapshot));
    expect(started).toHaveLength(1);
  });
});

const fixture = useContentFixture();

describe('a controller whose checkpoints are projected on a later task', () => {
  it('stores a checkpoint still being projected when the screen goes, and answers the older of two only once the newer is stored', async () => {
    fakeWorker();
    const document = plainDocument({ body: 'Start' });
    await seedDocument(fixture().context, document);
    const draft = await prepareProseManuscript(fixture().store, document, { isNew: false, deferCreation: false, synchronize: true });
    const controller = controllerOf(fixture(), draft);
    const long = 'y'.repeat(20_000);
    const older = controller.onCheckpoint(paragraphs(['Typed', long], 2));
    const newer = controller.onCheckpoint(paragraphs(['Typed more', long], 3));
    await older;
    expect((await fixture().store.getDocument('doc-1'))?.body).toBe(`Typed more\n\n${long}`);
    await newer;
    void controller.onCheckpoint(paragraphs(['Typed to the end', long], 4));
    await controller.detach();
    expect((await fixture().store.getDocument('doc-1'))?.body).toBe(`Typed to the end\n\n${long}`);
    expect(controller.getView().stats).toEqual({ characters: 16 + 2 + 20_000, words: 5 });
  });
});
