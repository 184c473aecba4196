import { afterEach, describe, expect, it } from 'vitest';
import type { Node as ProseNode } from 'prosemirror-model';
import { TextSelection } from 'prosemirror-state';
import { ProseEngine, type ProseBookmark } from './engine';
import { plainProse } from './plainProse';
import { installProseTemplates, resetProseTemplates, type ProseTemplate } from './templates';
import { br, docOf, marked, node, para } from './testing';

const identity = { documentId: 'doc-1', surfaceId: 'body', sessionEpoch: '1700000000000-k3' };

function engineOf(blocks: ProseNode[], caret?: number, attrs: Record<string, unknown> | null = null): ProseEngine {
  const engine = new ProseEngine(identity, docOf(blocks, attrs));
  if (caret !== undefined) engine.dispatch(engine.state.tr.setSelection(TextSelection.create(engine.state.doc, caret)));
  return engine;
}

// Each top-level block as "type#id:text", inline leaves shown as "|" (line break) or "[name]".
function blocks(engine: ProseEngine): string[] {
  const result: string[] = [];
  engine.state.doc.forEach((block) => {
    let text = '';
    block.descendants((child) => {
      if (child.isText) text += child.text;
      else if (child.type.name === 'hard_break') text += '|';
      else if (child.isInline) text += `[${child.type.name}${child.attrs.alias ? `:${child.attrs.alias}` : ''}]`;
      return true;
    });
    result.push(`${block.type.name}#${block.attrs.id}:${text}`);
  });
  return result;
}

describe('ProseEngine: Enter', () => {
  it('breaks the line on the first Enter and splits the paragraph on the second', () => {
    const engine = engineOf([para('p', 'abcdef')], 4);
    expect(engine.paragraphEnter(false)).toBe(true);
    expect(blocks(engine)).toEqual(['paragraph#p:abc|def']);
    expect(engine.paragraphEnter(false)).toBe(true);
    expect(blocks(engine)).toEqual(['paragraph#p:abc', `paragraph#${identity.sessionEpoch}-1:def`]);
    expect(engine.history('undo')).toBe(true);
    expect(blocks(engine)).toEqual(['paragraph#p:abc|def']);
  });

  it('forgets the first Enter when the selection moves in between', () => {
    const engine = engineOf([para('p', 'abcdef')], 4);
    engine.paragraphEnter(false);
    expect(engine.select(2)).toBe('applied');
    expect(engine.select(5)).toBe('applied');
    engine.paragraphEnter(false);
    expect(blocks(engine)).toEqual(['paragraph#p:abc||def']);
    engine.clearParagraphEnter();
    engine.paragraphEnter(false);
    expect(blocks(engine)).toEqual(['paragraph#p:abc|||def']);
  });

  it('opens a plain paragraph at the end of a heading, ignores a held key, and leaves lists to the list keys', () => {
    const engine = engineOf([node('heading', { level: 2, id: 'h', color: 'red' }, 'Title'), node('bullet_list', null, node('list_item', null, para('i', 'item')))], 6);
    expect(engine.paragraphEnter(true)).toBe(true);
    expect(engine.summary.revision).toBe(1);
    expect(engine.paragraphEnter(false)).toBe(true);
    const second = engine.state.doc.child(1);
    expect([second.type.name, second.attrs.color, second.content.size]).toEqual(['paragraph', 'default', 0]);
    engine.dispatch(engine.state.tr.setSelection(TextSelection.create(engine.state.doc, 13)));
    expect(engine.state.selection.$from.parent.textContent).toBe('item');
    expect(engine.paragraphEnter(false)).toBe(false);
  });

  it('follows the same rule for the platform Enter', () => {
    const engine = engineOf([para('p', 'abcdef')], 4);
    const first = engine.state.tr.split(4);
    expect(engine.dispatchInput(first, true)).toBe(true);
    expect(blocks(engine)).toEqual(['paragraph#p:abc|def']);
    const second = engine.state.tr.split(5);
    engine.dispatchInput(second, true);
    expect(blocks(engine)).toEqual(['paragraph#p:abc', `paragraph#${identity.sessionEpoch}-1:def`]);
  });
});

describe('ProseEngine: composition and revisions', () => {
  it('defers 64 operations during a composition, rejects the 65th, and runs the 64 in order afterwards', () => {
    const engine = engineOf([para('p')], 1);
    engine.composition(true);
    const answers = Array.from({ length: 65 }, (_, i) => engine.paste(`${i},`));
    expect(answers.slice(0, 64).every((answer) => answer === 'deferred')).toBe(true);
    expect(answers[64]).toBe('rejected');
    expect(engine.snapshot()).toBeNull();
    expect(engine.history('undo')).toBe(false);
    expect(blocks(engine)).toEqual(['paragraph#p:']);
    engine.composition(false);
    const expected = Array.from({ length: 64 }, (_, i) => `${i},`).join('');
    expect(blocks(engine)).toEqual([`paragraph#p:${expected}`]);
    expect(engine.snapshot()?.revision).toBe(engine.summary.revision);
  });

  it('maps a bookmark at the oldest logged revision minus one and refuses an older one', () => {
    const engine = engineOf([para('p', 'end')]);
    const marks: ProseBookmark[] = [];
    for (let i = 0; i < 600; i++) {
      marks.push(engine.bookmarkRange(2));
      engine.dispatch(engine.state.tr.insertText('x', 1));
    }
    // 600 revisions, 512 logged: the oldest entry is revision 89.
    expect(engine.summary.revision).toBe(600);
    expect(engine.mappedSelection(marks[88])?.from).toBe(2 + 600 - 88);
    expect(engine.mappedSelection(marks[87])).toBeNull();
    expect(engine.format('strong', undefined, marks[87])).toBe('rejected');
    expect(engine.mappedSelection({ ...marks[88], identity: { ...identity, surfaceId: 'title' } })).toBeNull();
    expect(engine.mappedSelection({ ...marks[88], revision: 601 })).toBeNull();
  });

  it('counts every applied dispatch, tracks unsaved changes and stops once closed', () => {
    const engine = engineOf([para('p', 'abc')]);
    const seen: boolean[] = [];
    engine.subscribe((changed) => seen.push(changed));
    engine.select(2);
    expect(engine.dirty).toBe(false);
    engine.dispatch(engine.state.tr.insertText('x', 2));
    expect([engine.summary.revision, engine.dirty]).toEqual([2, true]);
    expect(engine.acknowledge(1)).toBe(true);
    expect(engine.dirty).toBe(true);
    expect(engine.acknowledge(2)).toBe(true);
    expect(engine.dirty).toBe(false);
    expect(engine.acknowledge(3)).toBe(false);
    expect(seen).toEqual([false, true]);
    engine.close();
    expect(engine.dispatch(engine.state.tr.insertText('y', 2))).toBe(false);
    expect([engine.snapshot(), engine.paste('z'), seen.length]).toEqual([null, 'rejected', 2]);
  });

  it('snapshots the stored form and replaces documents only on the expected basis', () => {
    const engine = engineOf([para('p', 'abc')]);
    const snapshot = engine.snapshot()!;
    expect(snapshot).toEqual({ schemaVersion: 1, revision: 0, doc: docOf([para('p', 'abc')]).toJSON() });
    const next = { schemaVersion: 1, revision: 0, doc: docOf([para('q', 'new')], { annotations: { n: 'x' } }).toJSON() };
    expect(engine.replaceDocument(next, 1)).toBe(false);
    expect(engine.replaceDocument(next, 0, plainProse('other'))).toBe(false);
    expect(() => engine.replaceDocument({ ...next, schemaVersion: 2 }, 0)).toThrow('UNSUPPORTED_PROSE_SCHEMA');
    expect(engine.replaceDocument(next, 0)).toBe(true);
    expect(blocks(engine)).toEqual(['paragraph#q:new']);
    expect(engine.state.doc.attrs.annotations).toEqual({ n: 'x' });
    expect(engine.replaceDocument(next, 1)).toBe(true);
    expect(engine.summary.revision).toBe(1);
  });

  it('refuses to start on a document that breaks the schema', () => {
    expect(() => new ProseEngine(identity, docOf([node('bullet_list', null, node('list_item', null, para(null)))], null).child(0))).toThrow('INVALID_PROSE_ROOT');
    expect(() => ProseEngine.read({ schemaVersion: 1, revision: -2, doc: {} })).toThrow('INVALID_PROSE_REVISION');
  });
});

describe('ProseEngine: formatting and pasting', () => {
  const highlight = (engine: ProseEngine) => {
    const colours: unknown[] = [];
    engine.state.doc.descendants((child) => {
      if (child.isText) colours.push(child.marks.find((mark) => mark.type.name === 'highlight')?.attrs.color ?? null);
    });
    return colours;
  };

  it('removes a highlight of the same colour and replaces one of another colour', () => {
    const engine = engineOf([para('p', marked('word', ['highlight', { color: '#fff299' }]))]);
    const word = engine.bookmarkRange(1, 5);
    expect(engine.format('highlight', { color: '#FF0000' }, word)).toBe('applied');
    expect(highlight(engine)).toEqual(['#FF0000']);
    expect(engine.format('highlight', { color: '#FF0000' }, engine.bookmarkRange(1, 5))).toBe('applied');
    expect(highlight(engine)).toEqual([null]);
    expect(engine.format('highlight', { color: 'yellow' })).toBe('rejected');
    expect(engine.format('link', { href: 'javascript:x' })).toBe('rejected');
  });

  it('pastes plain lines as line breaks, and literally inside a code block', () => {
    const engine = engineOf([para('p', 'ab'), node('code_block', { id: 'c' }, 'xy')], 2);
    expect(engine.paste('one\r\ntwo\n\nthree')).toBe('applied');
    expect(blocks(engine)).toEqual(['paragraph#p:aone|two||threeb', 'code_block#c:xy']);
    const code = engine.state.doc.child(0).nodeSize + 2;
    expect(engine.paste('1\r2\n3', engine.bookmarkRange(code))).toBe('applied');
    expect(engine.state.doc.child(1).textContent).toBe('x1\n2\n3y');
  });

  it('renames pasted annotations whose id holds other text, shares equal ones, and keeps block ids with the original', () => {
    const engine = engineOf([para('p', 'a', node('annotation', { id: 'n1', label: '1' }))], 2, { annotations: { n1: 'mine', n2: 'same' } });
    const pasted = docOf(
      [para('p', 'b', node('annotation', { id: 'n1', label: '1' }), node('annotation', { id: 'n2', label: '2' })), para('p', 'c')],
      { annotations: { n1: 'theirs', n2: 'same' } },
    );
    expect(engine.pasteRich(pasted, engine.bookmarkRange(1))).toBe('applied');
    const renamed = `pasted-${identity.sessionEpoch}-1`;
    expect(engine.state.doc.attrs.annotations).toEqual({ n1: 'mine', n2: 'same', [renamed]: 'theirs' });
    const ids: string[] = [];
    engine.state.doc.descendants((child) => {
      if (child.type.name === 'annotation') ids.push(child.attrs.id);
    });
    expect(ids).toEqual([renamed, 'n2', 'n1']);
    // The original paragraph's start stays where it was, so it keeps its id; the pasted copies get new ones.
    expect(blocks(engine)).toEqual([
      'paragraph#p:b[annotation][annotation]',
      `paragraph#${identity.sessionEpoch}-2:ca[annotation]`,
    ]);
  });

  it('flattens a pasted slice of paragraphs to inline content on request', () => {
    const engine = engineOf([para('p', 'ab')], 2);
    const source = docOf([para('x', 'one'), para('y', marked('two\nlines', ['strong']))]);
    expect(engine.pasteSlice(source.slice(0, source.content.size), undefined, true)).toBe('applied');
    expect(blocks(engine)).toEqual(['paragraph#p:aone|two|linesb']);
  });
});

describe('ProseEngine: links, tools and undo steps', () => {
  it('finds the link run around the caret, unlinks it, and lists link targets and outline entries', () => {
    const link = ['link', { href: 'https://a.example' }] as [string, Record<string, string>];
    const engine = engineOf([
      node('heading', { level: 2, id: 'h' }, ''),
      para('p', 'see ', marked('the ', link), marked('site', link, ['strong']), ' now'),
    ], 9);
    const found = engine.linkAtSelection();
    expect(found?.href).toBe('https://a.example');
    expect(engine.mappedSelection(found!.bookmark)?.from).toBe(7);
    expect(engine.mappedSelection(found!.bookmark)?.to).toBe(15);
    expect(engine.unlink(found!.bookmark)).toBe('applied');
    expect(engine.linkAtSelection()).toBeNull();
    expect(engine.linkTargets()).toEqual([{ id: 'h', label: '' }, { id: 'p', label: 'see the site now' }]);
    expect(engine.outline()).toEqual([{ id: 'h', position: 0, label: 'h', level: 2, bookmarked: false }]);
    expect(engine.blockPosition('p')).toBe(2);
  });

  it('runs tools on the bookmarked selection and rejects unknown or refused ones', () => {
    const engine = engineOf([para('a', 'x'), para('b', 'y')], 1);
    expect(engine.tool('heading', '3', engine.bookmarkRange(4))).toBe('applied');
    expect(blocks(engine)).toEqual(['paragraph#a:x', 'heading#b:y']);
    expect(engine.tool('alignment', 'middle')).toBe('rejected');
    expect(engine.tool('nonsense')).toBe('rejected');
  });

  it('joins a continued replacement to the previous undo step and keeps others apart', () => {
    for (const continued of [true, false]) {
      const engine = engineOf([para('p', '')], 1);
      engine.replaceSelection('a', undefined, undefined, { time: 1000, continued: false });
      engine.replaceSelection('b', undefined, undefined, { time: 1100, continued });
      engine.history('undo');
      expect(blocks(engine)).toEqual([continued ? 'paragraph#p:' : 'paragraph#p:a']);
    }
  });
});

describe('ProseEngine: speakers, annotations, images and attachments', () => {
  it.each<[string, ProseNode, number, string]>([
    ['a mention written as text', para('p', '(:Ann) hello'), 9, 'paragraph#p:[character:Mina] hello'],
    ['two mentions, leading spaces kept', para('p', '  :Ann\t(:Bo) hi'), 14, 'paragraph#p:  [character:Mina] hi'],
    ['a mention node', para('p', node('character', { alias: 'Ann' }), ' hi'), 3, 'paragraph#p:[character:Mina] hi'],
    ['only the caret line', para('p', 'one', br(), '(:Ann)x'), 6, 'paragraph#p:one|[character:Mina] (:Ann)x'],
  ])('sets the speaker over %s', (_case, block, caret, expected) => {
    const engine = engineOf([block], caret);
    expect(engine.insertSpeaker('Mina')).toBe('applied');
    expect(blocks(engine)).toEqual([expected]);
  });

  it('refuses a bad alias and a speaker inside code', () => {
    const engine = engineOf([node('code_block', null, 'x')], 1);
    expect(engine.insertSpeaker('a b')).toBe('rejected');
    expect(engine.insertSpeaker('Mina')).toBe('rejected');
    expect(engine.insertInline('character', { alias: 'x:y' })).toBe('rejected');
  });

  it('adds, edits and removes annotations', () => {
    const engine = engineOf([para('p', 'abc')], 2, { annotations: { old: 'x' } });
    expect(engine.addAnnotation('note', engine.bookmarkRange(2, 3))).toBe('applied');
    const id = `note-1700000000000-k3-1`;
    expect(engine.state.doc.attrs.annotations).toEqual({ old: 'x', [id]: 'note' });
    expect(engine.state.doc.nodeAt(3)?.attrs).toEqual({ id, label: '2' });
    expect(engine.annotation('bad id', 'x')).toBe(false);
    expect(engine.annotation(id, 'edited')).toBe(true);
    expect(engine.removeAnnotation(id)).toBe(true);
    expect(engine.state.doc.attrs.annotations).toEqual({ old: 'x' });
    expect(blocks(engine)).toEqual(['paragraph#p:abc']);
  });

  it('inserts images only from allowed sources and edits caption and width', () => {
    const engine = engineOf([para('p', 'ab')], 2);
    expect(engine.insertImages([{ src: 'attachment:a' }, { src: 'file:///etc/passwd' }])).toBe('rejected');
    expect(engine.insertInline('image', { src: 'javascript:x' })).toBe('rejected');
    expect(engine.insertImages([])).toBe('rejected');
    expect(engine.insertImage('attachment:pic', 'alt')).toBe('applied');
    engine.select(2);
    expect(engine.imageWidth(31)).toBe(false);
    expect(engine.imageCaption('cap', undefined, 640)).toBe(true);
    expect(engine.state.doc.nodeAt(2)?.attrs).toEqual({ src: 'attachment:pic', alt: 'alt', title: 'cap', width: 640 });
    expect(engine.imageCaption('cap', 'new alt', null)).toBe(true);
    expect(engine.state.doc.nodeAt(2)?.attrs.width).toBeNull();
  });

  it('attaches a placeholder, completes it outside the undo history, and refuses a second with the same id', () => {
    const engine = engineOf([para('p', 'ab')], 3);
    expect(engine.attach('a1', 'task', engine.bookmarkRange(4))).toBe('applied');
    expect(blocks(engine)).toEqual(['paragraph#p:ab', 'attachment#a1:', `paragraph#${identity.sessionEpoch}-1:`]);
    expect(engine.attach('a1', 'task')).toBe('rejected');
    expect(engine.completeAttachment('a1', 'other', 'ref')).toBe(false);
    engine.composition(true);
    expect(engine.completeAttachment('a1', 'task', 'ref')).toBe(true);
    expect(engine.findAttachment('a1')?.node.attrs).toEqual({ id: 'a1', taskId: 'task', status: 'ready', reference: 'ref' });
    engine.composition(false);
    expect(engine.history('undo')).toBe(true);
    expect(blocks(engine)).toEqual(['paragraph#p:ab']);
  });
});

describe('ProseEngine: blocks, replacing and templates', () => {
  afterEach(() => resetProseTemplates());

  const four = () => engineOf([para('a', 'A'), para('b', 'B'), para('c', 'C'), para('d', 'D')], 5);

  it('moves consecutive blocks and refuses scattered ones', () => {
    const engine = four();
    expect(engine.moveBlocks(['b', 'd'], 'a', false)).toBe(false);
    expect(engine.moveBlocks(['b', 'c'], 'b', false)).toBe(false);
    expect(engine.moveBlocks(['c', 'b'], 'd', true)).toBe(true);
    expect(blocks(engine).map((block) => block.split(':')[1])).toEqual(['A', 'D', 'B', 'C']);
    expect(engine.state.selection.$from.parent.attrs.id).toBe('b');
    expect(engine.moveBlock(-1)).toBe('applied');
    expect(blocks(engine).map((block) => block.split(':')[1])).toEqual(['A', 'B', 'D', 'C']);
    engine.select(1);
    expect(engine.moveBlock(-1)).toBe('rejected');
  });

  it('runs block menu actions', () => {
    const engine = four();
    expect(engine.blockMenuAction('b', 'color', 'purple')).toBe(false);
    expect(engine.blockMenuAction('b', 'color', 'green')).toBe(true);
    expect(engine.blockMenuAction('b', 'bookmark')).toBe(true);
    expect(engine.outline()).toEqual([{ id: 'b', position: 3, label: 'B', level: 0, bookmarked: true }]);
    expect(engine.blockMenuAction('b', 'duplicate')).toBe(true);
    expect(blocks(engine)[2]).toBe(`paragraph#${identity.sessionEpoch}-1:B`);
    expect(engine.state.doc.child(2).attrs.color).toBe('green');
    expect(engine.blockMenuAction('c', 'delete')).toBe(true);
    expect(engine.blockMenuAction('missing', 'delete')).toBe(false);
    expect(engine.blockMenuAction('a', 'caption', 'x')).toBe(false);
    expect(engine.linkTargets().map((target) => target.id)).toEqual(['a', 'b', `${identity.sessionEpoch}-1`, 'd']);
  });

  it('replaces one match or all, and replaces a range only when it holds the expected text', () => {
    const engine = engineOf([para('p', 'cat Cat cat')], 1);
    expect(engine.replaceMatches('cat', 'dog', false, 1)).toBe('applied');
    expect(blocks(engine)).toEqual(['paragraph#p:cat dog cat']);
    expect(engine.replaceMatches('cat', 'a\nb', true, 0, true)).toBe('applied');
    expect(blocks(engine)).toEqual(['paragraph#p:a', `paragraph#${identity.sessionEpoch}-1:b dog a`, `paragraph#${identity.sessionEpoch}-2:b`]);
    expect(engine.replaceMatches('zebra', 'x', true)).toBe('rejected');
    expect(engine.replaceSelection('X', engine.bookmarkRange(1, 2), 'nope')).toBe('rejected');
    expect(engine.replaceSelection('X', engine.bookmarkRange(1, 2), 'a')).toBe('applied');
    expect(blocks(engine)[0]).toBe('paragraph#p:X');
  });

  it('checks templates through the installed templates and settles the diary on a change', () => {
    const engine = engineOf([para('p', 'today')]);
    expect(() => engine.setTemplate({ version: 3, kind: 'diary', date: '2026-01-01' })).toThrow('INVALID_PROSE_TEMPLATE');
    const base: ProseTemplate = { version: 1, kind: 'diary', date: '2026-01-02' };
    const settled: unknown[] = [];
    installProseTemplates({
      assertProseTemplate: (template) => {
        if (template !== null && (template as ProseTemplate).version !== 1) throw new Error('INVALID_PROSE_TEMPLATE');
      },
      emptyProseTemplate: () => ({ ...base, kind: 'manuscript' }),
      settleDiary: (template, text, rich) => {
        settled.push([template.kind, text, rich?.content.length]);
        return { ...template, entries: [text] };
      },
    });
    expect(engine.changeTemplate('diary', 'today')).toBe(true);
    expect(settled).toEqual([['manuscript', 'today', 1]]);
    expect(engine.state.doc.attrs.template).toEqual({ ...base, kind: 'diary', entries: ['today'] });
    engine.close();
    expect(() => engine.setTemplate({ version: 2, kind: 'diary', date: '' })).toThrow('INVALID_PROSE_TEMPLATE');
    expect(engine.setTemplate(null)).toBe(false);
  });
});
