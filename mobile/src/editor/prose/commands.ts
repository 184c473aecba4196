import type { Attrs, Node as ProseNode, NodeType } from 'prosemirror-model';
import { AllSelection, TextSelection, type Command, type EditorState } from 'prosemirror-state';
import { chainCommands, exitCode, wrapIn } from 'prosemirror-commands';
import { liftListItem, sinkListItem, splitListItem } from 'prosemirror-schema-list';
import { liftTarget } from 'prosemirror-transform';
import {
  addColumnAfter,
  addColumnBefore,
  addRowAfter,
  addRowBefore,
  deleteColumn,
  deleteRow,
  deleteTable,
  goToNextCell,
  mergeCells,
  setCellAttr,
  splitCell,
  toggleHeaderRow,
} from 'prosemirror-tables';
import { blockAction, topBlockAt } from './blocks';
import { attrsFor, listCommand } from './lists';
import { isProseAlignment, isProseBlockColor } from './rules';
import { proseSchema } from './schema';

const nodes = proseSchema.nodes;

const tableCommands: Record<string, Command> = {
  rowBefore: addRowBefore,
  rowAfter: addRowAfter,
  columnBefore: addColumnBefore,
  columnAfter: addColumnAfter,
  deleteRow,
  deleteColumn,
  deleteTable,
  mergeCells,
  splitCell,
  headerRow: toggleHeaderRow,
};

// Sets `values` on every text block between the selection's ends; refused when nothing changes.
function setTextblockAttrs(values: Attrs): Command {
  return (state, dispatch) => {
    const tr = state.tr;
    const { from, to } = state.selection;
    state.doc.nodesBetween(from, to, (node, pos) => {
      if (!node.isTextblock) return true;
      if (Object.entries(values).some(([name, value]) => node.attrs[name] !== value)) {
        tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...values });
      }
      return false;
    });
    if (!tr.docChanged) return false;
    const only = state.doc.childCount === 1 ? state.doc.firstChild : null;
    if (state.selection instanceof AllSelection && only?.isTextblock) {
      tr.setSelection(TextSelection.create(tr.doc, 1, 1 + only.content.size));
    }
    dispatch?.(tr.scrollIntoView());
    return true;
  };
}

// Turns every selected text block into `type`, keeping the attributes both types share.
function setBlockKind(type: NodeType, extra: Attrs = {}): Command {
  return (state, dispatch) => {
    const tr = state.tr;
    for (const range of state.selection.ranges) {
      tr.setBlockType(range.$from.pos, range.$to.pos, type, (node) => attrsFor(type, node.attrs, extra));
    }
    if (!tr.docChanged) return false;
    dispatch?.(tr.scrollIntoView());
    return true;
  };
}

function textblockAtStart(state: EditorState): ProseNode | null {
  const $from = state.selection.$from;
  if ($from.parent.isTextblock) return $from.parent;
  let found: ProseNode | null = null;
  state.doc.nodesBetween(state.selection.from, state.selection.to, (node) => {
    if (!found && node.isTextblock) found = node;
    return !found;
  });
  return found;
}

const toggleBookmark: Command = (state, dispatch) => {
  const block = textblockAtStart(state);
  return block ? setTextblockAttrs({ bookmarked: !block.attrs.bookmarked })(state, dispatch) : false;
};

const toggleQuote: Command = (state, dispatch) => {
  const { $from, $to } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    const quote = $from.node(depth);
    if (quote.type !== nodes.blockquote) continue;
    const range = $from.blockRange($to, (node) => node === quote);
    const target = range && liftTarget(range);
    if (!range || target === null || target === undefined) return false;
    dispatch?.(state.tr.lift(range, target).scrollIntoView());
    return true;
  }
  return wrapIn(nodes.blockquote)(state, dispatch);
};

const clearMarks: Command = (state, dispatch) => {
  if (dispatch) {
    const tr = state.tr;
    for (const range of state.selection.ranges) tr.removeMark(range.$from.pos, range.$to.pos);
    dispatch(tr.setStoredMarks([]));
  }
  return true;
};

const toggleTask: Command = (state, dispatch) => {
  const $from = state.selection.$from;
  for (let depth = $from.depth; depth > 0; depth--) {
    const item = $from.node(depth);
    if (item.type !== nodes.list_item) continue;
    dispatch?.(state.tr.setNodeMarkup($from.before(depth), undefined, { ...item.attrs, checked: !item.attrs.checked }));
    return true;
  }
  return false;
};

const insertTable: Command = (state, dispatch) => {
  if (!dispatch) return true;
  const cell = () => nodes.table_cell.create(null, nodes.paragraph.create());
  const row = () => nodes.table_row.create(null, [cell(), cell(), cell()]);
  const table = nodes.table.create(null, [row(), row(), row()]);
  const tr = state.tr.replaceSelectionWith(table);
  let tablePos = -1;
  tr.doc.descendants((node, pos) => {
    if (node === table) tablePos = pos;
    return tablePos < 0 && !node.isTextblock;
  });
  if (tablePos >= 0) tr.setSelection(TextSelection.create(tr.doc, tablePos + 4));
  dispatch(tr.scrollIntoView());
  return true;
};

function onTopBlock(action: 'add' | 'duplicate' | 'delete'): Command {
  return (state, dispatch) => {
    if (dispatch) {
      const tr = state.tr;
      blockAction(tr, topBlockAt(state.doc, state.selection.from), action);
      dispatch(tr);
    }
    return true;
  };
}

function headingLevel(value: unknown): number {
  const level = Number(value);
  return Number.isNaN(level) ? 1 : Math.trunc(Math.min(6, Math.max(1, level)));
}

const refuse: Command = () => false;

/** The named editing commands the engine runs through its `tool` operation; unknown names are refused. */
export function proseCommand(name: string, value?: unknown): Command {
  if (Object.prototype.hasOwnProperty.call(tableCommands, name)) return tableCommands[name];
  switch (name) {
    case 'addBlock':
      return onTopBlock('add');
    case 'duplicateBlock':
      return onTopBlock('duplicate');
    case 'deleteBlock':
      return onTopBlock('delete');
    case 'paragraph':
      return setBlockKind(nodes.paragraph);
    case 'heading':
      return setBlockKind(nodes.heading, { level: headingLevel(value) });
    case 'codeBlock':
      return setBlockKind(nodes.code_block, { params: value === undefined || value === null ? '' : String(value) });
    case 'quote':
      return toggleQuote;
    case 'indent':
      return sinkListItem(nodes.list_item);
    case 'outdent':
      return liftListItem(nodes.list_item);
    case 'cellAlignment':
      return isProseAlignment(value) ? setCellAttr('alignment', value) : refuse;
    case 'alignment':
      return isProseAlignment(value) ? setTextblockAttrs({ alignment: value }) : refuse;
    case 'blockColor':
      return isProseBlockColor(value) ? setTextblockAttrs({ color: value }) : refuse;
    case 'bookmark':
      return toggleBookmark;
    case 'clearMarks':
      return clearMarks;
    case 'toggleTask':
      return toggleTask;
    case 'bulletList':
    case 'orderedList':
    case 'taskList':
      return listCommand(name);
    case 'insertTable':
      return insertTable;
    default:
      return refuse;
  }
}

/** List and table keys: Enter splits an item, Tab and Shift-Tab move between cells or nest items, Mod-Enter leaves code. */
export const proseListKeys: Record<string, Command> = {
  Enter: splitListItem(nodes.list_item),
  Tab: chainCommands(goToNextCell(1), sinkListItem(nodes.list_item)),
  'Shift-Tab': chainCommands(goToNextCell(-1), liftListItem(nodes.list_item)),
  'Mod-Enter': exitCode,
};
