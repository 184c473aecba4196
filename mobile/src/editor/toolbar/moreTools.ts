import type { ToolDialogKind } from './toolDialog';

/** A button of the "More tools" panel: a command of the engine, a dialog, or a document action. */
export type MoreTool =
  | { label: string; text?: string; command: string; value?: unknown; refocus: boolean }
  | { label: string; text?: string; dialog: ToolDialogKind }
  | { label: string; text?: string; mark: 'strike' }
  | { label: string; text?: string; action: string };

/** Document actions the panel shows when they are offered, in order. */
export const OFFERED_ACTIONS = [
  'Image', 'Copy', 'Cut', 'Paste', 'Export', 'Versions', 'Archive', 'Resources', 'AI', 'Dictation', 'MoveUp', 'MoveDown',
] as const;

const run = (label: string, command: string, value?: unknown): MoreTool => ({ label, command, value, refocus: true });

/**
 * The panel's buttons in order. Block buttons appear only with the block-interaction option; "Character" is
 * the host's action when it offers one, else the dialog; the document actions follow as offered.
 */
export function moreTools(availableActions: readonly string[], blockInteraction: boolean): MoreTool[] {
  const block = blockInteraction
    ? [run('AddBlock', 'addBlock'), run('DuplicateBlock', 'duplicateBlock'), run('DeleteBlock', 'deleteBlock')]
    : [];
  const headings: MoreTool[] = [1, 2, 3, 4, 5, 6].map((level) => ({ label: 'Heading', text: ` ${level}`, command: 'heading', value: level, refocus: false }));
  return [
    ...block,
    run('Paragraph', 'paragraph'),
    ...headings,
    { label: 'TextColor', dialog: 'TextColor' },
    { label: 'Highlight', dialog: 'Highlight' },
    ...(blockInteraction ? [{ label: 'BlockColor', dialog: 'BlockColor' } as const] : []),
    run('Quote', 'quote'),
    { label: 'Code', dialog: 'Code' },
    { label: 'Strike', mark: 'strike' },
    { label: 'Link', dialog: 'Link' },
    run('Bullet', 'bulletList'),
    run('Ordered', 'orderedList'),
    run('Task', 'taskList'),
    run('ToggleTask', 'toggleTask'),
    run('Indent', 'indent'),
    run('Outdent', 'outdent'),
    run('Table', 'insertTable'),
    run('RowBefore', 'rowBefore'),
    run('RowAfter', 'rowAfter'),
    run('ColumnBefore', 'columnBefore'),
    run('ColumnAfter', 'columnAfter'),
    run('DeleteRow', 'deleteRow'),
    run('DeleteColumn', 'deleteColumn'),
    run('DeleteTable', 'deleteTable'),
    run('Merge', 'mergeCells'),
    run('Split', 'splitCell'),
    run('Header', 'headerRow'),
    run('Left', 'alignment', 'left'),
    run('CellLeft', 'cellAlignment', 'left'),
    run('CellCenter', 'cellAlignment', 'center'),
    run('CellRight', 'cellAlignment', 'right'),
    run('Center', 'alignment', 'center'),
    run('Right', 'alignment', 'right'),
    run('Justify', 'alignment', 'justify'),
    run('Bookmark', 'bookmark'),
    run('Clear', 'clearMarks'),
    { label: 'Caption', dialog: 'Caption' },
    { label: 'Annotation', dialog: 'Annotation' },
    availableActions.includes('Character') ? { label: 'Character', action: 'Character' } : { label: 'Character', dialog: 'Character' },
    { label: 'Find', dialog: 'Find' },
    ...OFFERED_ACTIONS.filter((name) => availableActions.includes(name)).map((name) => ({ label: name, action: name })),
  ];
}
