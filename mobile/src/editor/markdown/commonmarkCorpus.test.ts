import corpus from 'commonmark-spec';
import { Node as ProseNode } from 'prosemirror-model';
import { describe, expect, it } from 'vitest';
import { proseSchema } from '@/editor/prose/schema';
import type { StoredProseNode } from '@/editor/prose/snapshot';
import { exportManuscript } from './projection';
import { importManuscript } from './reader';
import { writtenDocument } from './writtenForm';

// Outside Markdown: the CommonMark examples, read as bodies. Nothing the reader takes apart
// may lose text (checked against the reference HTML), and what it takes apart must write a body that reads
// back the same and is written again unchanged.

// The examples show tabs as arrows.
const examples = corpus.tests.map((example) => ({
  ...example,
  markdown: example.markdown.replace(/→/g, '\t'),
  html: example.html.replace(/→/g, '\t'),
}));

function withoutIds(value: StoredProseNode): StoredProseNode {
  const attrs = value.attrs ? Object.fromEntries(Object.entries(value.attrs).filter(([key]) => key !== 'id')) : undefined;
  return { ...value, ...(attrs ? { attrs } : {}), ...(value.content ? { content: value.content.map(withoutIds) } : {}) };
}

/** The text a document shows, image descriptions included, without white space. */
function documentText(node: StoredProseNode): string {
  if (node.type === 'text') return node.text ?? '';
  if (node.type === 'image') return String(node.attrs?.alt ?? '');
  return (node.content ?? []).map(documentText).join('');
}

/** The text the reference HTML shows, image descriptions included, without white space. */
function htmlText(html: string): string {
  return html
    .replace(/<img [^>]*alt="([^"]*)"[^>]*>/g, '$1')
    .replace(/<\/?[a-z][a-z0-9]*(?: [^>]*)?\/?>/g, '')
    .replace(/&quot;/g, '"')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&amp;/g, '&');
}

const withoutSpace = (text: string) => text.replace(/\s+/g, '');

describe('CommonMark examples as bodies', () => {
  it.each(examples)('example $number', ({ markdown, html }) => {
    const read = importManuscript(markdown);
    const first = read.doc.content?.[0];
    if (first?.type === 'preserved_source') {
      expect(first.attrs?.source).toBe(markdown);
      return;
    }
    expect(withoutSpace(documentText(read.doc))).toBe(withoutSpace(htmlText(html)));
    const body = exportManuscript(read);
    const again = importManuscript(body);
    expect(again.doc.content?.[0]?.type, body).not.toBe('preserved_source');
    const expected = writtenDocument(ProseNode.fromJSON(proseSchema, read.doc)).toJSON() as StoredProseNode;
    expect(withoutIds(again.doc), body).toEqual(withoutIds(expected));
    expect(exportManuscript(again)).toBe(body);
  });

  it('takes most examples apart', () => {
    const preserved = examples.filter(({ markdown }) => importManuscript(markdown).doc.content?.[0]?.type === 'preserved_source');
    // Raw HTML (and what only looks like it, such as autolinks) and link targets the editor refuses are kept as
    // preserved source; the rest is read.
    expect(preserved.filter(({ markdown }) => !/<[A-Za-z/!?]|\]\(|\]:/.test(markdown)).map(({ number }) => number)).toEqual([]);
    expect(preserved.length).toBeLessThan(examples.length / 4);
  });
});
