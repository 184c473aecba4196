import fc from 'fast-check';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { plainDocument, seedDocument } from '@/content/editorTesting';
import { useContentFixture } from '@/content/testing';
import { exportManuscriptProjection } from '@/editor/markdown';
import { controllerOf, paragraphs } from './fixtures/manuscriptTesting';
import { fakeProjectionWorker } from './fixtures/projectionWorker';
import { countManuscript } from './manuscriptStats';
import { countBeforeOpening, openingStats } from './openingStats';
import { prepareProseManuscript } from './prepareProseManuscript';

// Counting is watched: the fake projection worker runs in this thread, so its counting is seen too.
vi.mock('./manuscriptStats', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./manuscriptStats')>();
  return { ...actual, countManuscript: vi.fn(actual.countManuscript) };
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const counted = () => vi.mocked(countManuscript).mock.calls.length;
const countedHere = (snapshot: Parameters<typeof openingStats>[0]) => countManuscript(exportManuscriptProjection(snapshot).body);
const fixture = useContentFixture();

describe('the counts a manuscript opens with', () => {
  it('are counted in the worker before a long manuscript opens, so its controller counts nothing on the page', async () => {
    const started = fakeProjectionWorker();
    const body = Array.from({ length: 600 }, (_v, i) => `Paragraph ${i} of *the* long one, with words.`).join('\n\n');
    const document = plainDocument({ body });
    await seedDocument(fixture().context, document);
    const draft = await prepareProseManuscript(fixture().store, document, { isNew: false, deferCreation: false, synchronize: true });
    await countBeforeOpening(draft.snapshot);
    expect(started).toHaveLength(1);
    expect(started[0].requests).toHaveLength(1);
    const before = counted();
    const controller = controllerOf(fixture(), draft);
    expect(counted()).toBe(before);
    expect(controller.getView().stats).toEqual(countedHere(draft.snapshot));
    expect(controller.getView().stats.words).toBe(600 * 8);
    await controller.detach();
  });

  it('are what counting on the page gives, for short and long manuscripts, through a worker or one that cannot run', async () => {
    const text = fc.oneof(fc.string({ maxLength: 40 }), fc.constant('word '.repeat(4_500)), fc.constantFrom('*bold* and `code`', '> quoted', '# heading'));
    await fc.assert(
      fc.asyncProperty(fc.array(text, { minLength: 1, maxLength: 6 }), fc.boolean(), async (texts, broken) => {
        fakeProjectionWorker(broken);
        const snapshot = paragraphs(texts, 1);
        await countBeforeOpening(snapshot);
        expect(openingStats(snapshot)).toEqual(countedHere(snapshot));
      }),
      { numRuns: 40 },
    );
  });

  it('meet a snapshot that cannot be read when the editor opens, as before', async () => {
    fakeProjectionWorker();
    const unreadable = { ...paragraphs(['x'.repeat(25_000)], 1), schemaVersion: 2 };
    await countBeforeOpening(unreadable);
    expect(() => openingStats(unreadable)).toThrow('UNSUPPORTED_PROSE_SCHEMA');
  });

  it('do not keep the editor shut behind a worker that never answers: it counts on opening instead', async () => {
    vi.useFakeTimers();
    try {
      const snapshot = paragraphs(['word '.repeat(5_000)], 1);
      let settled = false;
      const waiting = countBeforeOpening(snapshot, { project: () => new Promise(() => undefined) }, 3_000).then(() => {
        settled = true;
      });
      await vi.advanceTimersByTimeAsync(2_999);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await waiting;
      expect(openingStats(snapshot)).toEqual(countedHere(snapshot));
    } finally {
      vi.useRealTimers();
    }
  });
});
