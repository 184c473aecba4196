import { describe, expect, it, vi } from 'vitest';
import type { StringStore } from '@/storage/stringStore';
import { type AnnotationLayout, annotationScrollTop, createAnnotationChase } from './annotationChase';
import { bookNeighbours } from './neighbourDocuments';
import { previewTexts, readingBlocks, referencesAnnotation } from './readingBlocks';
import { createReadingPositionStore, READING_POSITIONS_KEY, readingBodySignature } from './readingPosition';
import { createRestoreHold } from './restoreHold';
import { verticalPreviewHtml } from './verticalPreviewHtml';
import { countManuscript } from '@/editor/manuscript/manuscriptStats';
import { matchSnippet, projectMarkdownText, readingHeadings, readingMatches, readingMetrics } from './readingText';

describe('readingBlocks', () => {
  it('reads an empty body as one empty block', () => {
    expect(readingBlocks('')).toEqual([{ id: 'reading-0', text: '' }]);
    expect(readingHeadings(readingBlocks(''))).toEqual([]);
  });

  it('cuts a plain paragraph of 4,000 characters into pieces of 1536, 1536 and 928, only the last closing the paragraph', () => {
    const blocks = readingBlocks('x'.repeat(4000));
    expect(blocks.map((block) => [block.id, block.text.length])).toEqual([
      ['reading-0-prepared-0', 1536], ['reading-0-prepared-1', 1536], ['reading-0-prepared-2', 928],
    ]);
    expect(blocks.map((block) => block.prepared?.last)).toEqual([false, false, undefined]);
  });

  it('splits a heading line off the paragraph under it and keeps plain paragraphs together', () => {
    const blocks = readingBlocks('# Arrival\nThe ferry was late.\n\nRain fell.\n\nIt kept falling.');
    expect(blocks.map((block) => block.text)).toEqual(['# Arrival', 'The ferry was late.\n\nRain fell.\n\nIt kept falling.']);
    expect(readingHeadings(blocks)).toEqual([{ id: 'heading-0-0', level: 1, title: 'Arrival', block: 0 }]);
  });

  it('prepares styled blocks: notes become links, a list is a piece per item, its cards follow its last piece', () => {
    const blocks = readingBlocks('Rain on the **harbour**.[^n1]\n\n- *one*\n- two [map](https://a.example.com/x)\n- three\n\n[^n1]: Built in 1820.');
    expect(blocks.map((block) => [block.id, block.prepared?.kind, block.prepared?.marker])).toEqual([
      ['reading-0', 'paragraph', undefined], ['reading-1-prepared-0', 'list', '•'], ['reading-1-prepared-1', 'list', '•'], ['reading-1-prepared-2', 'list', '•'],
    ]);
    expect(blocks[0].prepared?.text).toBe('Rain on the harbour.¹');
    expect(referencesAnnotation(blocks[0], 'n1')).toBe(true);
    expect(blocks.slice(1).map((block) => block.text)).toEqual([blocks[1].source, '', '']);
    expect(previewTexts(blocks).map((text) => text !== '')).toEqual([true, false, false, true]);
    expect(readingMatches(blocks, 'three', false).map((match) => [match.block, match.start])).toEqual([[3, 0]]);
  });

  it('splits plain text before every dialogue line', () => {
    const blocks = readingBlocks('Narration first.\n:mina Hello\n:joon Hi');
    expect(blocks.map((block) => block.text)).toEqual(['Narration first.', ':mina Hello', ':joon Hi']);
  });
});

describe('readingMatches', () => {
  it('finds a word in the third piece of a split paragraph and places the match in that piece', () => {
    const body = `${'a '.repeat(1600)}needle ${'b '.repeat(100)}`;
    const blocks = readingBlocks(body);
    expect(blocks).toHaveLength(3);
    const [match] = readingMatches(blocks, 'NEEDLE', false);
    expect(match.block).toBe(2);
    expect(blocks[2].text.slice(match.start, match.end)).toBe('needle');
    expect(readingMatches(blocks, 'NEEDLE', true)).toEqual([]);
    expect(readingMatches(blocks, '   ', false)).toEqual([]);
  });

  it('cuts a snippet with an ellipsis only where the text goes on', () => {
    const text = `${'0123456789'}match${'z'.repeat(185)}`;
    const snippet = matchSnippet(text, 10, 15);
    expect(snippet.startsWith('…')).toBe(false);
    expect(snippet.endsWith('…')).toBe(true);
  });
});

describe('readingMetrics and projection', () => {
  it.each([
    ['', { characters: 0, words: 0, minutes: 1 }],
    ['Three small words', { characters: 17, words: 3, minutes: 1 }],
    [Array.from({ length: 401 }, () => 'word').join(' '), { characters: 2004, words: 401, minutes: 3 }],
    ['# **Bold** [link](https://a.example.com) ![img](attachment:x)', { characters: 13, words: 3, minutes: 1 }],
  ])('%#', (body, metrics) => {
    expect(readingMetrics(body)).toEqual(metrics);
  });

  // The reading view's facts and the editor's line under the title count one chapter alike.
  it.each([
    'Calm&#32;\n\nThe keeper lit the lamp.\\\nAnd waited.',
    '# Harbour\n\n* one\n* <!-- tavrin:block -->\n\n> quoted **words** here\n\n| a | b |\n| --- | --- |\n| c | d |',
    'Text with a note[^n1].\n\n[^n1]: The note.',
    '가나다 라마바사. 🙂 emoji',
  ])('counts %j as the editor does', (body) => {
    const editor = countManuscript(body);
    expect(readingMetrics(body)).toMatchObject({ characters: editor.characters, words: editor.words });
  });

  it('keeps the source offset of every kept character', () => {
    expect(projectMarkdownText('a *b*', true)).toEqual({ text: 'a b', sourceOffsets: [0, 1, 3] });
  });
});

function memoryStore(initial: Record<string, string> = {}): StringStore & { data: Record<string, string> } {
  const data = { ...initial };
  return { data, get: async (key) => data[key] ?? null, set: async (key, value) => void (data[key] = value), remove: async (key) => void delete data[key] };
}

describe('reading positions', () => {
  it('signs a body with its length and FNV-1a hash', () => {
    expect(readingBodySignature('')).toBe('0:2166136261');
    expect(readingBodySignature('a')).toBe('1:3826002220');
  });

  it('answers only a record of the same signature, and the 101st document pushes the oldest out', async () => {
    const storage = memoryStore();
    const store = createReadingPositionStore(storage);
    for (let n = 0; n < 101; n++) void store.set({ documentId: `doc-${n}`, signature: 's', index: n, inset: 0.5 });
    expect(await store.get('doc-0', 's')).toBeUndefined();
    expect(await store.get('doc-100', 's')).toEqual({ documentId: 'doc-100', signature: 's', index: 100, inset: 0.5 });
    expect(await store.get('doc-100', 'edited')).toBeUndefined();
    expect(JSON.parse(storage.data[READING_POSITIONS_KEY])).toHaveLength(100);
  });

  it('counts unreadable or invalid records as none', async () => {
    const store = createReadingPositionStore(memoryStore({
      [READING_POSITIONS_KEY]: JSON.stringify([{ documentId: 'a', signature: 's', index: -1 }, { documentId: 'b', signature: 's', index: 1, inset: 2 }, { documentId: 'c', signature: 's', index: 2 }]),
    }));
    expect(await store.get('a', 's')).toBeUndefined();
    expect(await store.get('b', 's')).toBeUndefined();
    expect(await store.get('c', 's')).toEqual({ documentId: 'c', signature: 's', index: 2 });
    expect(await createReadingPositionStore(memoryStore({ [READING_POSITIONS_KEY]: '{' })).get('c', 's')).toBeUndefined();
  });
});

describe('verticalPreviewHtml', () => {
  it('builds a page without script: fixed policy, escaped ids, upright digits, alternative text for images, plain links', () => {
    const html = verticalPreviewHtml({
      blocks: [{ id: 'a"<b>', text: '第12章と2026年 [港](https://a.example.com) ![灯台](attachment:x)\n<script>alert(1)</script>' }],
      color: '#111111', background: '#ffffff', fontSize: 16, lineHeight: 32,
    });
    expect(html).toContain(`content="default-src 'none'; style-src 'unsafe-inline'; script-src 'nonce-tavrin-preview'; img-src 'none'"`);
    expect(html).toContain('<section id="a&quot;&lt;b&gt;">');
    expect(html).toContain('第<span class="tcy">12</span>章と2026年');
    expect(html).toContain('<span>港</span>');
    expect(html).toContain('灯台');
    expect(html).not.toContain('<img');
    expect(html).not.toContain('<script>');
    expect(html).toContain('&lt;script&gt;alert(<span class="tcy">1</span>)&lt;/script&gt;');
    expect(html).toContain('line-height:2;');
  });
});

describe('bookNeighbours', () => {
  const entry = (id: string, updatedAt: string, bookId = 'b1') => ({ id, bookId, title: id, updatedAt });
  const documents = [
    entry('old', '2026-01-01T00:00:00.000Z'),
    entry('other-book', '2026-06-01T00:00:00.000Z', 'b2'),
    entry('new', '2026-03-01T00:00:00.000Z'),
    entry('mid', '2026-02-01T00:00:00.000Z'),
  ];
  it.each([
    ['new', 0, undefined, 'mid'],
    ['mid', 1, 'new', 'old'],
    ['old', 2, 'mid', undefined],
    ['absent', 0, undefined, 'mid'],
  ])('places %s among its book, newest first', (noteId, place, previous, next) => {
    const result = bookNeighbours(documents, 'b1', noteId);
    expect(result.siblings.map((item) => item.id)).toEqual(['new', 'mid', 'old']);
    expect(result.place).toBe(place);
    expect(result.previous?.id).toBe(previous);
    expect(result.next?.id).toBe(next);
  });
  it('gives a lone document no neighbours', () => {
    const result = bookNeighbours([entry('only', '2026-01-01T00:00:00.000Z')], 'b1', 'only');
    expect([result.siblings.length, result.previous, result.next]).toEqual([1, undefined, undefined]);
  });
});

describe('annotation navigation', () => {
  it.each([
    [{ contentHeight: 5000, footerHeight: 600, annotationOffset: 200 }, 4576],
    [{ contentHeight: 300, footerHeight: 300, annotationOffset: 0 }, 0],
    [{ contentHeight: 5000, footerHeight: 0, annotationOffset: 200 }, undefined],
    [{ contentHeight: 5000, footerHeight: 600 }, undefined],
  ])('settles %o at %s', (layout, top) => {
    expect(annotationScrollTop(layout)).toBe(top);
  });

  it('jumps to the end, settles after the last layout change, and lets go of the target', () => {
    vi.useFakeTimers();
    try {
      const moves: (number | 'end')[] = [];
      let layout: AnnotationLayout = { contentHeight: 4000, footerHeight: 500 };
      const chase = createAnnotationChase({ scrollToEnd: () => moves.push('end'), scrollTo: (top) => moves.push(top), measure: () => layout });
      chase.open('n1');
      expect(moves).toEqual(['end']);
      vi.advanceTimersByTime(60);
      layout = { contentHeight: 4200, footerHeight: 500, annotationOffset: 100 };
      chase.layout();
      vi.advanceTimersByTime(60);
      expect(moves).toEqual(['end']);
      vi.advanceTimersByTime(20);
      expect(moves).toEqual(['end', 3776]);
      vi.advanceTimersByTime(1200);
      expect(chase.target).toBeUndefined();
      chase.layout();
      vi.advanceTimersByTime(200);
      expect(moves).toEqual(['end', 3776]);
      chase.open('n2');
      chase.forget();
      vi.advanceTimersByTime(200);
      expect(moves).toEqual(['end', 3776, 'end']);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('restoring a position', () => {
  it('goes back to the block after its last measure, lets go after 1800 ms, and lets go at once when the reader takes over', () => {
    vi.useFakeTimers();
    try {
      const moves: string[] = [];
      const hold = createRestoreHold({
        scrollTo: (index) => moves.push(`${index}@${hold.target?.inset ?? 'top'}`),
        release: () => moves.push('release'),
      });
      hold.restore(7, 0.4);
      expect(moves).toEqual(['release', '7@0.4']);
      // Another block measured changes nothing; the held one twice in a row makes one move, 100 ms after the second.
      hold.measured(3);
      hold.measured(7);
      vi.advanceTimersByTime(60);
      hold.measured(7);
      vi.advanceTimersByTime(99);
      expect(moves).toEqual(['release', '7@0.4']);
      vi.advanceTimersByTime(1);
      expect(moves).toEqual(['release', '7@0.4', '7@0.4']);
      // 1800 ms after the restore the target and inset are forgotten, and so is the list's target.
      vi.advanceTimersByTime(1800 - 160 - 1);
      expect(hold.target).toEqual({ index: 7, inset: 0.4 });
      vi.advanceTimersByTime(1);
      expect(hold.target).toBeUndefined();
      expect(moves).toEqual(['release', '7@0.4', '7@0.4', 'release']);
      hold.measured(7);
      vi.advanceTimersByTime(500);
      expect(moves).toHaveLength(4);

      // The reader scrolls while a move is pending: it never happens.
      moves.length = 0;
      hold.restore(2, 0);
      hold.measured(2);
      hold.forget();
      vi.advanceTimersByTime(2000);
      expect(moves).toEqual(['release', '2@0', 'release']);
    } finally {
      vi.useRealTimers();
    }
  });
});
