/** Display texts of the editor's tools, by label name. */
export type ToolLabels = Readonly<Record<string, string>>;

/** The built-in English texts, used wherever a translated label is missing. */
export const proseV2Tools = {
  TextColor: 'Text color palette',
  Highlight: 'Highlight palette',
  BlockColor: 'Paragraph color',
  CellLeft: 'Cell align left',
  CellCenter: 'Cell align center',
  CellRight: 'Cell align right',
  AddBlock: 'Add block',
  DuplicateBlock: 'Duplicate block',
  DeleteBlock: 'Delete block',
  More: 'More tools',
  Paragraph: 'Paragraph',
  Heading: 'Heading',
  Quote: 'Quote',
  Code: 'Code',
  Strike: 'Strikethrough',
  Link: 'Link',
  Bullet: 'Bullet list',
  Ordered: 'Numbered list',
  Task: 'Checklist',
  ToggleTask: 'Toggle checklist item',
  Indent: 'Indent',
  Outdent: 'Outdent',
  Table: 'Insert table',
  RowBefore: 'Insert row before',
  RowAfter: 'Insert row after',
  ColumnBefore: 'Insert column before',
  ColumnAfter: 'Insert column after',
  DeleteRow: 'Delete row',
  DeleteColumn: 'Delete column',
  DeleteTable: 'Delete table',
  Merge: 'Merge cells',
  Split: 'Split cell',
  Header: 'Toggle header row',
  Left: 'Align left',
  Center: 'Align center',
  Right: 'Align right',
  Justify: 'Justify',
  Bookmark: 'Bookmark paragraph',
  Clear: 'Clear formatting',
  Annotation: 'Footnotes',
  Character: 'Insert character',
  Find: 'Find and replace',
  Apply: 'Apply',
  Cancel: 'Cancel',
  Delete: 'Delete',
  Value: 'Value',
  Replacement: 'Replace with',
  Next: 'Find next',
  Replace: 'Replace',
  ReplaceAll: 'Replace all',
  Image: 'Attach image',
  InternalBlock: 'Internal block',
  UntitledBlock: 'Untitled block',
  Width: 'Image width (px)',
  PreviewLoading: 'Loading link preview…',
  PreviewUnavailable: 'Preview unavailable. The text link can still be inserted.',
  Alt: 'Image alternative text',
  Caption: 'Image caption',
  Copy: 'Copy with footnotes',
  Cut: 'Cut with footnotes',
  Paste: 'Paste with footnotes',
  Export: 'Export',
  Versions: 'Manuscript versions',
  Archive: 'Archive manuscript',
  Resources: 'Resources',
  AI: 'AI assistant',
  Dictation: 'Dictation',
  MoveUp: 'Move block up',
  MoveDown: 'Move block down',
  Failed: 'The action could not be completed. Your draft is unchanged.',
} as const;

/** A label name with a built-in English text. */
export type ToolLabelName = keyof typeof proseV2Tools;

// A label is one catalogue key, or several joined: [key, text between, key, ...]; texts stand at odd places.
type LabelSource = string | readonly string[];

const cell = (side: string): LabelSource => ['editor.actions.table', ' · ', `editor.table.align.${side}`];
const deleting = (what: string): LabelSource => ['reading.delete', ' (', what, ')'];

const WORKSPACE = [
  'outline', 'returnToEdit', 'source', 'rich', 'template', 'manuscript', 'diary', 'scheduler', 'date', 'task', 'addTask',
  'deleteTask', 'reapplyTemplate', 'close', 'dragBlock', 'width',
] as const;

/** Where each label's text comes from in the catalogue. */
const LABEL_KEYS: Readonly<Record<string, LabelSource>> = {
  TextColor: 'editorV2Draft.textColor',
  Highlight: 'editor.actions.highlight',
  BlockColor: 'editorV2Draft.textColor',
  CellLeft: cell('left'),
  CellCenter: cell('center'),
  CellRight: cell('right'),
  AddBlock: 'editor.actions.addBlock',
  DuplicateBlock: 'reading.duplicate',
  DeleteBlock: 'reading.delete',
  More: 'editorV2Draft.more',
  Paragraph: 'reading.body',
  Heading: 'editor.actions.heading',
  Quote: 'editor.actions.quote',
  Code: 'editor.actions.code',
  Strike: 'editor.actions.strike',
  Link: 'editor.actions.link',
  Bullet: 'editor.rich.bulletList',
  Ordered: 'editor.rich.orderedList',
  Task: 'editor.actions.todo',
  ToggleTask: 'editor.actions.todo',
  Indent: 'editor.rich.indentList',
  Outdent: 'editor.rich.outdentList',
  Table: 'editor.actions.table',
  RowBefore: ['editor.table.addRow', ' ↑'],
  RowAfter: ['editor.table.addRow', ' ↓'],
  ColumnBefore: ['editor.table.addColumn', ' ←'],
  ColumnAfter: ['editor.table.addColumn', ' →'],
  DeleteRow: deleting('editorV2Draft.row'),
  DeleteColumn: deleting('editorV2Draft.column'),
  DeleteTable: deleting('editor.actions.table'),
  Merge: 'editor.table.merge',
  Split: 'editor.table.unmerge',
  Header: 'editorV2Draft.header',
  Left: 'editor.table.align.left',
  Center: 'editor.table.align.center',
  Right: 'editor.table.align.right',
  Justify: 'editor.table.align.justify',
  Bookmark: 'editor.actions.bookmarkBlock',
  Clear: 'editorV2Draft.clear',
  Annotation: 'editor.actions.annotation',
  Character: 'editor.actions.characters',
  Find: 'editor.actions.findReplace',
  Apply: 'editorV2Draft.apply',
  Cancel: 'editor.actions.annotationCancel',
  Delete: 'reading.delete',
  Value: 'editorV2Draft.value',
  Replacement: 'editor.actions.replaceWith',
  Next: 'editor.actions.nextMatch',
  Replace: 'editor.actions.replace',
  ReplaceAll: 'editor.actions.replaceAll',
  Image: 'editor.actions.attachImage',
  readError: 'editorV2Draft.readError',
  InternalBlock: 'editorV2Draft.internalBlock',
  UntitledBlock: 'reading.untitled',
  Width: 'editorV2Draft.width',
  PreviewLoading: 'editor.rich.previewLoading',
  PreviewUnavailable: 'editor.rich.previewUnavailable',
  ...Object.fromEntries(WORKSPACE.map((name) => [name, `editorV2Draft.${name}`])),
  Alt: 'editor.actions.imageAlt',
  Caption: 'editor.actions.imageClipPlaceholder',
  Copy: 'editor.actions.annotationCopy',
  Cut: 'editor.actions.annotationCut',
  Paste: 'editor.actions.annotationPaste',
  Export: 'editor.actions.export',
  Versions: 'editor.versions.archive',
  Archive: 'editor.versions.archive',
  Resources: 'resources.title',
  AI: 'editor.ai.title',
  Dictation: 'editor.dictation.start',
  MoveUp: 'editorV2Draft.moveUp',
  MoveDown: 'editorV2Draft.moveDown',
  Failed: 'reading.error',
};

/**
 * The tool labels in the interface language. `translate` answers a catalogue key's text, or the key itself
 * when the catalogue lacks it (as the translation library does); such a label keeps its English text, and one
 * without an English text is left out.
 */
export function proseToolLabels(translate: (key: string) => string): ToolLabels {
  const labels: Record<string, string> = {};
  for (const [name, source] of Object.entries(LABEL_KEYS)) {
    const parts = typeof source === 'string' ? [source] : source;
    let text = '';
    let missing = false;
    parts.forEach((part, index) => {
      if (index % 2 === 1) {
        text += part;
        return;
      }
      const translated = translate(part);
      if (translated === part || translated === '') missing = true;
      text += translated;
    });
    if (!missing) labels[name] = text;
    else if (name in proseV2Tools) labels[name] = proseV2Tools[name as ToolLabelName];
  }
  return labels;
}

/** A label's text: the given one, else the built-in English one, else the name itself. */
export function toolLabel(labels: ToolLabels | undefined, name: string): string {
  return labels?.[name] ?? (proseV2Tools as Readonly<Record<string, string>>)[name] ?? name;
}
