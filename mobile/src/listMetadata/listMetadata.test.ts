import Database from 'better-sqlite3';
import { afterEach, describe, expect, it } from 'vitest';
import { serializeCast } from '@/formats/cast';
import { serializeDiary } from '@/formats/diary';
import { recognizeWritingType } from '@/formats/recognizeWritingType';
import { SCHEDULER_MARKER, serializeScheduler } from '@/formats/scheduler';
import { TIMELINE_MARKER, serializeTimeline } from '@/formats/timeline';
import { serializeWorld } from '@/formats/world';
import {
  type ListMetadataDatabase,
  type ListMetadataHelpers,
  defaultListMetadataHelpers,
  clearListThumbnails,
  documentListMetadata,
  saveDocumentListMetadata,
} from './listMetadata';

const HASH = 'a'.repeat(64);
const photo = (fill: string) => `data:image/png;base64,${fill.repeat(40)}`;
const cards = (...photos: (string | undefined)[]) => ({
  extra: [],
  cards: photos.map((p, i) => ({ id: `c${i}`, name: `N${i}`, values: new Map(p === undefined ? [] : [['사진', p]]) })),
});

function thumbnailer(results: Record<string, string | undefined | Error>) {
  const calls: string[] = [];
  const helpers: ListMetadataHelpers = {
    ...defaultListMetadataHelpers,
    createPersistentThumbnail: async (uri) => {
      calls.push(uri);
      const result = results[uri];
      if (result instanceof Error) throw result;
      return result;
    },
  };
  return { helpers, calls };
}

afterEach(clearListThumbnails);

describe('writing type recognition', () => {
  it.each([
    [serializeDiary({ entries: [] }), 'diary'],
    [serializeWorld(cards()), 'world'],
    [serializeCast(cards()), 'characters'],
    [serializeTimeline({ events: [], autoSort: false, timeKind: 'number', extra: [] }), 'timeline'],
    [serializeScheduler({ dates: [], tasks: [], extra: [] }), 'scheduler'],
    [`  ${TIMELINE_MARKER}`, 'timeline'],
    ['# Ordinary', undefined],
  ])('%#: %s', (body, type) => {
    expect(recognizeWritingType(body)).toBe(type);
  });
});

describe('list metadata', () => {
  it('summarises a diary with unit-exact previews and keys in stored order', async () => {
    const long = `${'가'.repeat(239)}😀 tail`;
    const body = serializeDiary({ entries: [{ date: '2026-01-02', text: long }, { date: '2026-01-01', text: `![x](attachment:${HASH})` }] });
    const metadata = await documentListMetadata(body);
    expect(Object.keys(metadata)).toEqual(['writingType', 'diarySummary', 'previewText', 'representativeAttachmentId']);
    expect(metadata.diarySummary).toEqual([
      { date: '2026-01-01', preview: `![x](attachment:${HASH})`, count: 81 },
      // 240 code units would split the emoji, so the preview stops before it.
      { date: '2026-01-02', preview: '가'.repeat(239), count: 245 },
    ]);
    expect(metadata.representativeAttachmentId).toBe(HASH);
    // Headings become plain lines and an attached image gives no text.
    expect(metadata.previewText.startsWith(`2026-01-01 2026-01-02 ${'가'.repeat(239)}😀 tail`)).toBe(true);
  });

  it('summarises timeline, cast and world bodies without preview text', async () => {
    const timeline = serializeTimeline({
      autoSort: false,
      timeKind: 'number',
      extra: [],
      events: [
        { id: 'a', time: '1', title: 'A', act: 'I', cast: '', description: '', extra: [] },
        { id: 'b', time: '9'.repeat(300), title: 'B', act: '', cast: '', description: '', extra: [] },
      ],
    });
    expect(await documentListMetadata(timeline)).toEqual({
      writingType: 'timeline',
      previewText: '',
      timelineSummary: { total: 2, range: `1 – ${'9'.repeat(252)}`, acts: 1 },
    });
    const cast = serializeCast({
      extra: [],
      cards: [
        { id: 'a', name: 'A', values: new Map([['관계', 'B — Rivals']]) },
        { id: 'b', name: 'B', values: new Map([['관계', 'A — Rivals']]) },
        { id: 'c', name: 'C', values: new Map([['관계', 'A — Mentor']]) },
      ],
    });
    expect(await documentListMetadata(cast)).toEqual({ writingType: 'characters', previewText: '', castSummary: { people: 3, edges: 2 } });
    expect(await documentListMetadata(serializeWorld(cards(undefined, undefined)))).toEqual({
      writingType: 'world',
      previewText: '',
      worldSummary: { total: 2 },
    });
  });

  it('decides by prefix: a scheduler marker always counts, a broken card body gets no type', async () => {
    const scheduler = `${serializeScheduler({ dates: ['2026-01-01'], tasks: [{ id: 'a', date: '2026-01-01', text: 'one', done: true }], extra: [] })}`;
    expect(await documentListMetadata(scheduler)).toEqual({ writingType: 'scheduler', previewText: '✓ one' });
    expect((await documentListMetadata(`${SCHEDULER_MARKER} \nfree`)).writingType).toBe('scheduler');
    // Leading white space is not the prefix, so an ordinary summary is made.
    const indented = await documentListMetadata(` ${serializeWorld(cards())}`);
    expect(indented.writingType).toBeUndefined();
    // The plain text reads the world cards (none here); the marker comment is never text.
    expect(indented.previewText).toBe('');
  });

  it('cuts ordinary previews to 2048 code points', async () => {
    const metadata = await documentListMetadata(`${'😀'.repeat(2100)}`);
    expect(Array.from(metadata.previewText)).toHaveLength(2048);
    expect(metadata).toEqual({ previewText: '😀'.repeat(2048) });
  });

  it('thumbnails the first accepted card photo, memoised, and drops failures', async () => {
    const good = photo('A');
    const { helpers, calls } = thumbnailer({ [good]: 'data:image/jpeg;base64,T', [photo('B')]: new Error('decode') });
    const body = serializeWorld(cards('data:image/gif;base64,AAAA', good));
    expect((await documentListMetadata(body, helpers)).representativeThumbnail).toBe('data:image/jpeg;base64,T');
    await documentListMetadata(body, helpers);
    expect(calls).toEqual([good]);
    const failing = serializeCast(cards(photo('B')));
    expect(await documentListMetadata(failing, helpers)).not.toHaveProperty('representativeThumbnail');
    await documentListMetadata(failing, helpers);
    // A failure is not remembered, so the next save tries again.
    expect(calls).toEqual([good, photo('B'), photo('B')]);
  });

  it('keeps at most 64 thumbnails, dropping the oldest', async () => {
    const fills = Array.from({ length: 65 }, (_, i) => i.toString(36).padStart(2, 'Z'));
    const { helpers, calls } = thumbnailer(Object.fromEntries(fills.map((fill) => [photo(fill), `t-${fill}`])));
    for (const fill of fills) await documentListMetadata(serializeWorld(cards(photo(fill))), helpers);
    calls.length = 0;
    await documentListMetadata(serializeWorld(cards(photo(fills[64]))), helpers);
    expect(calls).toEqual([]);
    await documentListMetadata(serializeWorld(cards(photo(fills[0]))), helpers);
    expect(calls).toEqual([photo(fills[0])]);
  });
});

describe('saving list metadata', () => {
  function openDatabase() {
    const db = new Database(':memory:');
    db.pragma('foreign_keys = ON');
    db.exec(`CREATE TABLE documents(id TEXT PRIMARY KEY);
      CREATE TABLE document_list_metadata(document_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE, payload_json TEXT NOT NULL);`);
    const handle: ListMetadataDatabase = {
      runAsync: async (sql, params) => db.prepare(sql).run(...params),
    };
    return { db, handle };
  }

  it('replaces the row of the document with bound values', async () => {
    const { db, handle } = openDatabase();
    const id = `doc'); DROP TABLE documents; --`;
    db.prepare('INSERT INTO documents(id) VALUES(?)').run(id);
    await saveDocumentListMetadata(handle, id, 'first');
    const saved = await saveDocumentListMetadata(handle, id, "it's second");
    const rows = db.prepare('SELECT document_id, payload_json FROM document_list_metadata').all();
    expect(rows).toEqual([{ document_id: id, payload_json: JSON.stringify(saved) }]);
    expect(JSON.parse((rows[0] as { payload_json: string }).payload_json)).toEqual({ previewText: "it's second" });
  });

  it('fails for a document that does not exist and writes nothing', async () => {
    const { db, handle } = openDatabase();
    await expect(saveDocumentListMetadata(handle, 'missing', 'x')).rejects.toThrow(/FOREIGN KEY/);
    expect(db.prepare('SELECT count(*) AS n FROM document_list_metadata').get()).toEqual({ n: 0 });
  });
});
