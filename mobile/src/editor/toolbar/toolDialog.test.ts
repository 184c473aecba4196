import { describe, expect, it } from 'vitest';
import type { Node as ProseNode } from 'prosemirror-model';
import { ProseEngine, plainProse, proseSchema } from '@/editor/prose';
import {
  applyToolDialog, deleteInToolDialog, documentAnnotations, findNext, openToolDialog, replaceMatches, type ToolDialogKind,
} from './toolDialog';

const identity = { documentId: 'doc-1', surfaceId: 'body', sessionEpoch: '1-a' };

function engineWith(doc: ProseNode, from: number, to = from): ProseEngine {
  const engine = new ProseEngine(identity, doc);
  engine.select(from, to);
  return engine;
}

// The marks over each text run of the first block, by name and attributes.
function runs(engine: ProseEngine): [string, string[]][] {
  const out: [string, string[]][] = [];
  engine.state.doc.child(0).forEach((child) => {
    out.push([child.text ?? child.type.name, child.marks.map((mark) => `${mark.type.name}${mark.attrs.color ?? mark.attrs.href ?? ''}`)]);
  });
  return out;
}

// "The harbour wall": "harbour" is 5..12.
const harbour = () => engineWith(plainProse('The harbour wall'), 5, 12);

describe('tool dialogs applied through the engine', () => {
  it.each<[ToolDialogKind, string, [string, string[]][]]>([
    ['Highlight', '#fff299', [['The ', []], ['harbour', ['highlight#fff299']], [' wall', []]]],
    ['TextColor', '#b02020', [['The ', []], ['harbour', ['textColor#b02020']], [' wall', []]]],
    ['Link', 'https://example.com/a b', [['The ', []], ['harbour', ['linkhttps://example.com/a%20b']], [' wall', []]]],
    ['Link', '#block%3Ap-1', [['The ', []], ['harbour', ['link#block%3Ap-1']], [' wall', []]]],
  ])('%s with %j marks the selected word', (kind, value, expected) => {
    const engine = harbour();
    const dialog = { ...openToolDialog(engine, kind), value };
    expect(applyToolDialog(engine, dialog)).toBe(true);
    expect(runs(engine)).toEqual(expected);
  });

  it.each(['javascript:alert(1)', 'data:text/html,x', 'example.com/a b', ''])('a link to %j is refused and changes nothing', (value) => {
    const engine = harbour();
    const before = engine.state.doc;
    expect(applyToolDialog(engine, { ...openToolDialog(engine, 'Link'), value })).toBe(false);
    expect(engine.state.doc.eq(before)).toBe(true);
  });

  it('starts the colour dialogs with their colours and a link dialog inside a link with its target, over the whole link', () => {
    expect(openToolDialog(harbour(), 'Highlight').value).toBe('#fff299');
    expect(openToolDialog(harbour(), 'TextColor').value).toBe('#b02020');
    const engine = harbour();
    applyToolDialog(engine, { ...openToolDialog(engine, 'Link'), value: 'https://example.com/' });
    engine.select(8);
    const dialog = openToolDialog(engine, 'Link');
    expect(dialog.value).toBe('https://example.com/');
    expect(applyToolDialog(engine, { ...dialog, value: 'https://example.org/' })).toBe(true);
    expect(runs(engine)[1]).toEqual(['harbour', ['linkhttps://example.org/']]);
    engine.select(6);
    expect(deleteInToolDialog(engine, openToolDialog(engine, 'Link'))).toBe(true);
    expect(runs(engine)).toEqual([['The harbour wall', []]]);
  });

  it('makes a code block in the chosen language and starts from the block\'s language', () => {
    const engine = harbour();
    expect(applyToolDialog(engine, { ...openToolDialog(engine, 'Code'), value: 'python' })).toBe(true);
    expect(engine.state.doc.child(0).type.name).toBe('code_block');
    expect(openToolDialog(engine, 'Code').value).toBe('python');
  });

  it('adds an annotation at the selection, edits it, and deletes it', () => {
    const engine = harbour();
    expect(applyToolDialog(engine, { ...openToolDialog(engine, 'Annotation'), value: 'Built in 1820.' })).toBe(true);
    const [note] = documentAnnotations(engine);
    expect(note.text).toBe('Built in 1820.');
    const editing = { ...openToolDialog(engine, 'Annotation'), annotation: note.id, value: 'Built in 1821.' };
    expect(applyToolDialog(engine, editing)).toBe(true);
    expect(documentAnnotations(engine)).toEqual([{ id: note.id, text: 'Built in 1821.' }]);
    expect(deleteInToolDialog(engine, editing)).toBe(true);
    expect(documentAnnotations(engine)).toEqual([]);
    expect(engine.state.doc.textContent).toBe('The harbour wall');
  });

  it('inserts a character by alias, a leading colon dropped, and refuses an alias with a space', () => {
    const engine = engineWith(plainProse('said'), 1);
    expect(applyToolDialog(engine, { ...openToolDialog(engine, 'Character'), value: 'bad alias' })).toBe(false);
    expect(applyToolDialog(engine, { ...openToolDialog(engine, 'Character'), value: ':Mara' })).toBe(true);
    expect(engine.state.doc.child(0).child(0).attrs.alias).toBe('Mara');
  });

  it('sets a picture\'s caption, alternative text and width, a blank width clearing it', () => {
    const image = proseSchema.nodes.image.create({ src: 'attachment:abc', alt: 'old', width: 300, title: 'Old caption' });
    const engine = engineWith(proseSchema.node('doc', null, [proseSchema.node('paragraph', null, [image])]), 1);
    const dialog = openToolDialog(engine, 'Caption');
    expect([dialog.value, dialog.alt, dialog.width]).toEqual(['Old caption', 'old', '300']);
    expect(applyToolDialog(engine, { ...dialog, value: 'The quay', alt: 'quay at dusk', width: '' })).toBe(true);
    expect(engine.state.doc.child(0).child(0).attrs).toMatchObject({ title: 'The quay', alt: 'quay at dusk', width: null });
    expect(applyToolDialog(engine, { ...openToolDialog(engine, 'Caption'), width: '5000' })).toBe(false);
  });

  it('finds matches in turn, wrapping, replaces the one found last, then all', () => {
    const engine = engineWith(plainProse('sea and sea and sea'), 1);
    let dialog = { ...openToolDialog(engine, 'Find'), value: 'sea', replacement: 'sky' };
    const selected = () => engine.state.selection.from;
    dialog = findNext(engine, dialog);
    expect(selected()).toBe(1);
    dialog = findNext(engine, dialog);
    expect(selected()).toBe(9);
    dialog = replaceMatches(engine, dialog, false);
    expect(engine.state.doc.textContent).toBe('sea and sky and sea');
    dialog = findNext(engine, findNext(engine, dialog));
    expect(selected()).toBe(1);
    dialog = replaceMatches(engine, dialog, true);
    expect(engine.state.doc.textContent).toBe('sky and sky and sky');
    expect(findNext(engine, dialog).failed).toBe(true);
  });
});
