import type { ProseEngine } from '@/editor/prose';
import type { ToolDialogKind } from '@/editor/toolbar';

/** Actions that open a tool dialog rather than change the text at once, and the dialog each opens. */
export const DIALOG_ACTIONS: ReadonlyMap<string, ToolDialogKind> = new Map([
  ['highlight', 'Highlight'], ['characters', 'Character'], ['link', 'Link'], ['annotation', 'Annotation'], ['code', 'Code'],
]);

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
      // The dialog actions open their dialog through the surface instead.
      return false;
  }
}
