import type { Attrs, Node as ProseNode, NodeType } from 'prosemirror-model';
import type { Command, EditorState, Transaction } from 'prosemirror-state';
import { liftListItem, wrapInList } from 'prosemirror-schema-list';
import { proseSchema } from './schema';

/** The list commands of the tool set. */
export type ListCommand = 'bulletList' | 'orderedList' | 'taskList';

/** Attributes of `attrs` that `type` declares, with `extra` on top. @internal */
export function attrsFor(type: NodeType, attrs: Attrs, extra: Attrs = {}): Attrs {
  const result: Record<string, unknown> = {};
  for (const name of Object.keys(type.spec.attrs ?? {})) if (name in attrs) result[name] = attrs[name];
  return { ...result, ...extra };
}

function isList(node: ProseNode): boolean {
  return node.type === proseSchema.nodes.bullet_list || node.type === proseSchema.nodes.ordered_list;
}

function innermostList(state: EditorState): { node: ProseNode; pos: number } | null {
  const $from = state.selection.$from;
  for (let depth = $from.depth; depth > 0; depth--) {
    const node = $from.node(depth);
    if (isList(node)) return { node, pos: $from.before(depth) };
  }
  return null;
}

function checkedFor(name: ListCommand, item: ProseNode): boolean | null {
  return name === 'taskList' ? (item.attrs.checked ?? false) : null;
}

function retypeList(tr: Transaction, list: ProseNode, pos: number, target: NodeType, name: ListCommand): void {
  tr.setNodeMarkup(pos, target, attrsFor(target, list.attrs, target === proseSchema.nodes.ordered_list ? { order: 1 } : {}));
  list.forEach((item, offset) => {
    const itemPos = pos + 1 + offset;
    tr.setNodeMarkup(itemPos, undefined, { ...item.attrs, checked: checkedFor(name, item) });
  });
}

/**
 * The list commands: inside a list, turn it into the target type (with or without check boxes) or, for
 * the same plain type, lift the item out; outside a list, wrap the selection in a new one.
 */
export function listCommand(name: ListCommand): Command {
  const target = name === 'orderedList' ? proseSchema.nodes.ordered_list : proseSchema.nodes.bullet_list;
  return (state, dispatch) => {
    const list = innermostList(state);
    if (list) {
      let tasks = false;
      list.node.forEach((item) => {
        if (item.attrs.checked !== null) tasks = true;
      });
      if (name !== 'taskList' && list.node.type === target && !tasks) {
        return liftListItem(proseSchema.nodes.list_item)(state, dispatch);
      }
      const tr = state.tr;
      retypeList(tr, list.node, list.pos, target, name);
      if (!tr.docChanged) return false;
      dispatch?.(tr.scrollIntoView());
      return true;
    }
    const wrapped: { tr?: Transaction } = {};
    if (!wrapInList(target)(state, (tr) => (wrapped.tr = tr))) return false;
    if (!dispatch || !wrapped.tr) return true;
    const tr = wrapped.tr;
    const $inside = tr.doc.resolve(tr.mapping.map(state.selection.from));
    for (let depth = $inside.depth; depth > 0; depth--) {
      const node = $inside.node(depth);
      if (node.type === target) {
        retypeList(tr, node, $inside.before(depth), target, name);
        break;
      }
    }
    dispatch(tr.scrollIntoView());
    return true;
  };
}
