import { describe, expect, it } from 'vitest';
import type { Node as ProseNode } from 'prosemirror-model';
import { AllSelection, EditorState, TextSelection, type Transaction } from 'prosemirror-state';
import { CellSelection } from 'prosemirror-tables';
import { proseCommand } from './commands';
import { docOf, marked, node, para } from './testing';

function stateAt(blocks: ProseNode[], from: number, to = from): EditorState {
  const doc = docOf(blocks);
  return EditorState.create({ doc, selection: TextSelection.create(doc, from, to) });
}

// Runs a command; the resulting state, or null when refused.
function run(state: EditorState, name: string, value?: unknown): EditorState | null {
  let result: Transaction | null = null;
  const ok = proseCommand(name, value)(state, (tr) => (result = tr));
  expect(ok).toBe(result !== null);
  return result ? state.apply(result) : null;
}

function outline(doc: ProseNode): unknown[] {
  const result: unknown[] = [];
  doc.forEach((block) => {
    const items: unknown[] = [];
    if (block.type.name.endsWith('_list')) block.forEach((item) => items.push([item.attrs.checked, item.textContent]));
    result.push(items.length ? [block.type.name, block.attrs.order ?? null, items] : [block.type.name, block.textContent]);
  });
  return result;
}

const list = (type: string, attrs: Record<string, unknown>, ...items: [boolean | null, string][]) =>
  node(type, attrs, ...items.map(([checked, text]) => node('list_item', { checked }, para(null, text))));

describe('proseCommand: blocks', () => {
  it.each<[unknown, number]>([['9', 6], ['abc', 1], [undefined, 1], [0, 1], [3, 3], ['2.7', 2]])(
    'heading %j makes level %i, keeping the block decoration',
    (value, level) => {
      const state = run(stateAt([node('paragraph', { id: 'p', color: 'red' }, 'x')], 1), 'heading', value)!;
      expect(state.doc.child(0).attrs).toEqual({ level, id: 'p', alignment: 'left', color: 'red', bookmarked: false });
    },
  );

  it('turns blocks into paragraphs and code, and refuses when nothing changes', () => {
    const start = stateAt([node('heading', { level: 2, id: 'h' }, 'T'), para('p', 'x')], 1, 5);
    const code = run(start, 'codeBlock', 'python')!;
    expect(outline(code.doc)).toEqual([['code_block', 'T'], ['code_block', 'x']]);
    expect(code.doc.child(0).attrs.params).toBe('python');
    const back = run(code, 'paragraph')!;
    expect(back.doc.child(0).attrs.id).toBe('h');
    expect(run(back, 'paragraph')).toBeNull();
  });

  it('keeps line breaks as line feeds when a paragraph becomes code, and back', () => {
    const code = run(stateAt([para('p', 'a', node('hard_break', null), 'b')], 1), 'codeBlock')!;
    expect(code.doc.child(0).textContent).toBe('a\nb');
    const back = run(code, 'paragraph')!;
    expect(back.doc.child(0).childCount).toBe(3);
    expect(back.doc.child(0).child(1).type.name).toBe('hard_break');
  });

  it.each<[string, unknown, string, unknown, unknown]>([
    ['alignment', 'center', 'alignment', 'center', 'left'],
    ['blockColor', 'primary', 'color', 'primary', 'default'],
    ['bookmark', undefined, 'bookmarked', true, false],
  ])('%s %j sets the text blocks of the selection only', (name, value, attr, set, untouched) => {
    const state = run(stateAt([para('a', 'x'), node('blockquote', null, para('b', 'y')), para('c', 'z')], 1, 6), name, value)!;
    const values: unknown[] = [];
    state.doc.descendants((child) => {
      if (child.isTextblock) values.push(child.attrs[attr]);
    });
    expect(values).toEqual([set, set, untouched]);
    expect(state.doc.child(1).attrs[attr]).toBe(untouched);
  });

  it('refuses unknown alignments and colours and turns a whole-document selection into a text selection', () => {
    const state = stateAt([para('a', 'xyz')], 1);
    expect(run(state, 'alignment', 'middle')).toBeNull();
    expect(run(state, 'blockColor', 'blue')).toBeNull();
    expect(run(state, 'frobnicate')).toBeNull();
    const all = state.apply(state.tr.setSelection(new AllSelection(state.doc)));
    const aligned = run(all, 'alignment', 'right')!;
    expect(aligned.selection).toBeInstanceOf(TextSelection);
    expect([aligned.selection.from, aligned.selection.to]).toEqual([1, 4]);
    expect(run(aligned, 'alignment', 'right')).toBeNull();
  });

  it('wraps in a quote and lifts out of one', () => {
    const quoted = run(stateAt([para('a', 'x')], 1), 'quote')!;
    expect(outline(quoted.doc)).toEqual([['blockquote', 'x']]);
    expect(outline(run(quoted, 'quote')!.doc)).toEqual([['paragraph', 'x']]);
  });

  it('adds, duplicates and deletes the block at the selection start', () => {
    const start = stateAt([para('a', 'x'), para('b', 'y')], 1);
    const added = run(start, 'addBlock')!;
    expect(outline(added.doc)).toEqual([['paragraph', 'x'], ['paragraph', ''], ['paragraph', 'y']]);
    expect(added.selection.from).toBe(4);
    const copied = run(start, 'duplicateBlock')!;
    expect(outline(copied.doc)).toEqual([['paragraph', 'x'], ['paragraph', 'x'], ['paragraph', 'y']]);
    const deleted = run(start, 'deleteBlock')!;
    expect(outline(deleted.doc)).toEqual([['paragraph', 'y']]);
    expect(outline(run(deleted, 'deleteBlock')!.doc)).toEqual([['paragraph', '']]);
  });

  it('clears marks over the selection and the stored marks', () => {
    const state = stateAt([para('a', marked('bold', ['strong'], ['link', { href: '#x' }]))], 1, 5);
    const cleared = run(state, 'clearMarks')!;
    expect(cleared.doc.child(0).child(0).marks).toEqual([]);
    // At a caret inside bold text, what is typed next is plain.
    expect(run(stateAt([para('a', marked('bold', ['strong']))], 3), 'clearMarks')!.storedMarks).toEqual([]);
  });
});

describe('proseCommand: lists', () => {
  it.each<[string, string, ProseNode, unknown[]]>([
    ['bulletList lifts out of a plain bullet list', 'bulletList', list('bullet_list', {}, [null, 'one']), [['paragraph', 'one']]],
    ['bulletList removes check boxes and keeps the list', 'bulletList', list('bullet_list', {}, [true, 'one'], [false, 'two']),
      [['bullet_list', null, [[null, 'one'], [null, 'two']]]]],
    ['taskList turns a numbered list into an unchecked bullet check list', 'taskList', list('ordered_list', { order: 4 }, [null, 'one'], [null, 'two']),
      [['bullet_list', null, [[false, 'one'], [false, 'two']]]]],
    ['taskList keeps existing check states', 'taskList', list('bullet_list', {}, [true, 'one'], [null, 'two']),
      [['bullet_list', null, [[true, 'one'], [false, 'two']]]]],
    ['orderedList turns a check list into a plain numbered list from 1', 'orderedList', list('bullet_list', {}, [true, 'one']),
      [['ordered_list', 1, [[null, 'one']]]]],
    ['orderedList wraps a paragraph', 'orderedList', para('p', 'one'), [['ordered_list', 1, [[null, 'one']]]]],
    ['taskList wraps a paragraph in a check list', 'taskList', para('p', 'one'), [['bullet_list', null, [[false, 'one']]]]],
  ])('%s', (_case, name, block, expected) => {
    const caret = block.type.name === 'paragraph' ? 1 : 3;
    expect(outline(run(stateAt([block], caret), name)!.doc)).toEqual(expected);
  });

  it('keeps the list decoration and toggles, nests and un-nests items', () => {
    const start = stateAt([list('ordered_list', { id: 'l', color: 'red', order: 3 }, [null, 'one'], [null, 'two'])], 3);
    const tasks = run(start, 'taskList')!;
    expect(tasks.doc.child(0).attrs).toMatchObject({ id: 'l', color: 'red' });
    expect(outline(run(tasks, 'toggleTask')!.doc)).toEqual([['bullet_list', null, [[true, 'one'], [false, 'two']]]]);
    expect(run(stateAt([para('p', 'x')], 1), 'toggleTask')).toBeNull();
    const second = stateAt([list('bullet_list', {}, [null, 'one'], [null, 'two'])], 10);
    const nested = run(second, 'indent')!;
    expect(nested.doc.child(0).childCount).toBe(1);
    expect(run(nested, 'outdent')!.doc.child(0).childCount).toBe(2);
    expect(run(stateAt([para('p', 'x')], 1), 'indent')).toBeNull();
  });
});

describe('proseCommand: tables', () => {
  const table = () => {
    const state = run(stateAt([para('a', 'xy')], 1, 3), 'insertTable')!;
    return state;
  };

  function grid(doc: ProseNode): string[][] {
    const rows: string[][] = [];
    doc.descendants((child) => {
      if (child.type.name === 'table_row') {
        const row: string[] = [];
        child.forEach((cell) => row.push(`${cell.type.name === 'table_header' ? 'H' : 'C'}${cell.attrs.colspan > 1 ? cell.attrs.colspan : ''}`));
        rows.push(row);
        return false;
      }
      return true;
    });
    return rows;
  }

  it('inserts a 3 by 3 table over the selection with the caret in its first cell', () => {
    const state = table();
    expect(grid(state.doc)).toEqual([['C', 'C', 'C'], ['C', 'C', 'C'], ['C', 'C', 'C']]);
    expect(state.doc.textContent).toBe('');
    expect(state.selection.$from.parent.type.name).toBe('paragraph');
    expect(state.selection.$from.node(-2).type.name).toBe('table_row');
    expect(state.selection.from).toBe(state.doc.child(0).type.name === 'table' ? 4 : state.doc.child(0).nodeSize + 4);
  });

  it.each<[string, string[][]]>([
    ['rowBefore', [['C', 'C', 'C'], ['C', 'C', 'C'], ['C', 'C', 'C'], ['C', 'C', 'C']]],
    ['columnAfter', [['C', 'C', 'C', 'C'], ['C', 'C', 'C', 'C'], ['C', 'C', 'C', 'C']]],
    ['deleteRow', [['C', 'C', 'C'], ['C', 'C', 'C']]],
    ['deleteColumn', [['C', 'C'], ['C', 'C'], ['C', 'C']]],
    ['headerRow', [['H', 'H', 'H'], ['C', 'C', 'C'], ['C', 'C', 'C']]],
    ['deleteTable', []],
  ])('%s', (name, expected) => {
    expect(grid(run(table(), name)!.doc)).toEqual(expected);
  });

  it('merges selected cells, splits them again and aligns cells', () => {
    const state = table();
    const $first = state.doc.resolve(state.selection.$from.before(-1));
    const firstCell = $first.pos;
    const secondCell = firstCell + state.doc.nodeAt(firstCell)!.nodeSize;
    const cells = state.apply(state.tr.setSelection(CellSelection.create(state.doc, firstCell, secondCell)));
    const merged = run(cells, 'mergeCells')!;
    expect(grid(merged.doc)[0]).toEqual(['C2', 'C']);
    const split = run(merged, 'splitCell')!;
    expect(grid(split.doc)[0]).toEqual(['C', 'C', 'C']);
    const aligned = run(cells, 'cellAlignment', 'center')!;
    expect([aligned.doc.nodeAt(firstCell)?.attrs.alignment, aligned.doc.nodeAt(secondCell)?.attrs.alignment]).toEqual(['center', 'center']);
    expect(run(cells, 'cellAlignment', 'middle')).toBeNull();
  });

  it('refuses table operations outside a table', () => {
    const state = stateAt([para('a', 'x')], 1);
    for (const name of ['rowBefore', 'rowAfter', 'columnBefore', 'columnAfter', 'deleteRow', 'deleteColumn', 'deleteTable', 'mergeCells', 'splitCell', 'headerRow', 'cellAlignment']) {
      expect(run(state, name, 'left')).toBeNull();
    }
  });
});
