import type { ProseEngine } from '@/editor/prose';

/** Actions that open a tool dialog rather than change the text at once. */
export const DIALOG_ACTIONS = new Set(['highlight', 'characters', 'link', 'annotation', 'code']);

/**
 * Runs one writing action on the engine: marks, block kinds, lists, alignment and quotation. Dialog actions
 * and unknown names change nothing and answer false.
 */
export function runWritingAction(engine: ProseEngine, action: string): boolean {
  const applied = (result: string) => result === 'applied';
  if (action.startsWith('align:')) return applied(engine.tool('alignment', action.slice(6)));
  if (action.startsWith('list:')) return applied(engine.tool(action.slice(5) === 'ordered' ? 'orderedList' : 'bulletList'));
  switch (action) {
    case 'bold':
      return applied(engine.format('strong'));
    case 'italic':
      return applied(engine.format('em'));
    case 'strike':
      return applied(engine.format('strike'));
    case 'heading':
      return applied(engine.tool('heading', 1));
    case 'list':
      return applied(engine.tool('bulletList'));
    case 'quote':
      return applied(engine.tool('quote'));
    case 'bookmark':
      return applied(engine.tool('bookmark'));
    case 'todo':
      return applied(engine.tool('taskList'));
    case 'table':
      return applied(engine.tool('insertTable'));
    case 'align':
      return applied(engine.tool('alignment', 'center'));
    case 'quotation': {
      const { from, to } = engine.state.selection;
      const text = engine.state.doc.textBetween(from, to, '\n');
      return applied(engine.replaceSelection(`"${text}"`, undefined, text));
    }
    default:
      // seam: the highlight, character, link, annotation and code dialogs arrive with the editor tool dialogs.
      return false;
  }
}
