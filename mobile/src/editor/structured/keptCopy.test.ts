// @vitest-environment happy-dom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { BOOK, plainDocument, seedDocument } from '@/content/editorTesting';
import { useContentFixture } from '@/content/testing';
import { DocumentRecoveryBuffer, FormDocumentController, modelAdapter } from '@/editor/autosave';
import { emptyTimeline, newTimelineEvent, parseTimeline, serializeTimeline, type TimelineModel } from '@/formats';
import { formChange, keepDocumentCopy, timelineAdapter } from '@/library/writing';
import { nextDocumentTimestamp } from '@/records';
import { diagnosticsStorage } from '@/storage/stores';

const fixture = useContentFixture();
const timeline = (...titles: string[]): TimelineModel => ({ ...emptyTimeline(), events: titles.map((title) => ({ ...newTimelineEvent(), time: '1', title })) });
const titles = (body: string | undefined) => parseTimeline(body ?? '')?.events.map((event) => event.title);
const open = (document: ReturnType<typeof plainDocument>) => new FormDocumentController(
  document,
  modelAdapter(timelineAdapter, formChange(timelineAdapter), false, keepDocumentCopy),
  { store: async () => fixture().store, buffer: new DocumentRecoveryBuffer(diagnosticsStorage), interacting: () => false },
);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'], now: new Date('2026-03-05T12:00:00.000Z') });
});
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

it('keeps the writer\'s version as a copy beside a version changed elsewhere, and never puts it back over that version', async () => {
  const original = plainDocument({ title: 'Years', body: serializeTimeline(timeline('first')) });
  await seedDocument(fixture().context, original);
  const form = open(original);
  await form.attach();
  // Another device's version arrives in the store while this writer holds an unsaved edit.
  const elsewhere = { ...original, body: serializeTimeline(timeline('theirs')), updatedAt: nextDocumentTimestamp(original.updatedAt) };
  await fixture().store.saveDocument(elsewhere);
  form.change((model) => ({ ...model, events: [...model.events, { ...newTimelineEvent(), time: '2', title: 'mine' }] }));
  await vi.advanceTimersByTimeAsync(2_000);
  await form.flush();

  const state = form.getState();
  expect(state.keptCopyId).toBeDefined();
  expect(state.error).toBe(false);
  expect(titles((await fixture().store.getDocument(original.id))?.body)).toEqual(['theirs']);
  const copy = await fixture().store.getDocument(state.keptCopyId!);
  expect(copy).toMatchObject({ bookId: BOOK, title: 'Years' });
  expect(titles(copy?.body)).toEqual(['first', 'mine']);
  // The screen now shows the stored version; opening the document again finds no recovery copy to apply.
  expect(state.data.events.map((event) => event.title)).toEqual(['theirs']);
  await form.detach();
  const reopened = open((await fixture().store.getDocument(original.id))!);
  await reopened.attach();
  expect(reopened.getState().data.events.map((event) => event.title)).toEqual(['theirs']);
  await reopened.detach();
  expect(titles((await fixture().store.getDocument(original.id))?.body)).toEqual(['theirs']);
});
