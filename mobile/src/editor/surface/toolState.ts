import type { EditorState } from 'prosemirror-state';

const MARK_NAMES: Record<string, string> = { strong: 'bold', em: 'italic' };

/** The active marks at the selection start by the toolbar's names, plus "heading" and "code" for the block kind. */
export function activeMarks(state: EditorState): string[] {
  const { $from } = state.selection;
  const marks = state.storedMarks ?? $from.marks();
  const names = marks.map((mark) => MARK_NAMES[mark.type.name] ?? mark.type.name);
  const block = $from.parent.type.name;
  if (block === 'heading') names.push('heading');
  if (block === 'code_block') names.push('code');
  return names;
}
