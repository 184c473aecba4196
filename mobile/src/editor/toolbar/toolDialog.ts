import type { ProseBookmark, ProseEngine } from '@/editor/prose';
import { proseSchema } from '@/editor/prose';
import { proseLinkInput } from './proseLinkInput';

/** The tool dialogs of the "More tools" panel, by label name. */
export const TOOL_DIALOGS = ['TextColor', 'Highlight', 'BlockColor', 'Code', 'Link', 'Caption', 'Annotation', 'Character', 'Find'] as const;

/** One tool dialog. */
export type ToolDialogKind = (typeof TOOL_DIALOGS)[number];

/** Starting colours of the colour dialogs. */
export const DEFAULT_TEXT_COLOR = '#b02020';
export const DEFAULT_HIGHLIGHT = '#fff299';

/** An open dialog: what it acts on and what the writer entered. */
export interface ToolDialogState {
  kind: ToolDialogKind;
  /** The selection (or the link being edited) the dialog acts on. */
  target: ProseBookmark;
  value: string;
  alt: string;
  width: string;
  replacement: string;
  /** The annotation being edited, else null (a new one is added). */
  annotation: string | null;
  /** The last apply or search failed. */
  failed: boolean;
  /** Where "Next" continues, and the match it selected last. */
  nextMatch: number;
  lastMatch: number | null;
}

// The picture at the selection's start, if any.
function imageAt(engine: ProseEngine) {
  const state = engine.state;
  const node = state.doc.nodeAt(state.selection.from);
  return node?.type === proseSchema.nodes.image ? node : null;
}

/** Opens `kind` over the engine's current selection, with the starting values the dialog shows. */
export function openToolDialog(engine: ProseEngine, kind: ToolDialogKind): ToolDialogState {
  const link = kind === 'Link' ? engine.linkAtSelection() : null;
  const image = imageAt(engine);
  const { $from } = engine.state.selection;
  let value = '';
  if (kind === 'Caption') value = typeof image?.attrs.title === 'string' ? image.attrs.title : '';
  else if (kind === 'Link') value = link?.href ?? '';
  else if (kind === 'Code') value = $from.parent.type === proseSchema.nodes.code_block ? String($from.parent.attrs.params ?? '') : '';
  else if (kind === 'Highlight') value = DEFAULT_HIGHLIGHT;
  else if (kind === 'TextColor') value = DEFAULT_TEXT_COLOR;
  else if (kind === 'BlockColor') value = 'default';
  return {
    kind,
    target: link?.bookmark ?? engine.bookmark(),
    value,
    alt: typeof image?.attrs.alt === 'string' ? image.attrs.alt : '',
    width: typeof image?.attrs.width === 'number' ? String(image.attrs.width) : '',
    replacement: '',
    annotation: null,
    failed: false,
    nextMatch: 0,
    lastMatch: null,
  };
}

/** The document's annotations, id and text, in the map's order. */
export function documentAnnotations(engine: ProseEngine): { id: string; text: string }[] {
  const annotations = (engine.state.doc.attrs.annotations ?? {}) as Record<string, string>;
  return Object.entries(annotations).map(([id, text]) => ({ id, text }));
}

const done = (result: string | boolean) => result === true || result === 'applied' || result === 'deferred';

// Puts the selection back on the dialog's target, for the operations that act on the current selection.
function selectTarget(engine: ProseEngine, target: ProseBookmark): boolean {
  const mapped = engine.mappedSelection(target);
  return mapped !== null && engine.select(mapped.from, mapped.to) !== 'rejected';
}

/** Applies the dialog to its target; false when the engine refused (nothing changed). */
export function applyToolDialog(engine: ProseEngine, dialog: ToolDialogState): boolean {
  const { kind, target, value } = dialog;
  switch (kind) {
    case 'TextColor':
      return done(engine.format('textColor', { color: value }, target));
    case 'Highlight':
      return done(engine.format('highlight', { color: value }, target));
    case 'BlockColor':
      return done(engine.tool('blockColor', value, target));
    case 'Link':
      return done(engine.format('link', { href: proseLinkInput(value) }, target));
    case 'Character':
      return done(engine.insertInline('character', { alias: value.replace(/^:/, '') }, target));
    case 'Annotation':
      if (dialog.annotation !== null) return engine.annotation(dialog.annotation, value);
      return done(engine.addAnnotation(value, target));
    case 'Caption': {
      const width = dialog.width.trim() === '' ? null : Number(dialog.width);
      return selectTarget(engine, target) && engine.imageCaption(value, dialog.alt, width);
    }
    case 'Code':
      return done(engine.tool('codeBlock', value, target));
    case 'Find':
      return false;
  }
}

/** "Delete": removes the link at the target, or the annotation being edited; false when there is nothing. */
export function deleteInToolDialog(engine: ProseEngine, dialog: ToolDialogState): boolean {
  if (dialog.kind === 'Link') return done(engine.unlink(dialog.target));
  if (dialog.kind === 'Annotation' && dialog.annotation !== null) return engine.removeAnnotation(dialog.annotation);
  return false;
}

/** "Next": selects the next match of the value, wrapping; no match marks the dialog failed. */
export function findNext(engine: ProseEngine, dialog: ToolDialogState): ToolDialogState {
  const matches = dialog.value === '' ? [] : engine.find(dialog.value);
  if (matches.length === 0) return { ...dialog, failed: true, lastMatch: null };
  const index = dialog.nextMatch % matches.length;
  engine.select(matches[index].from, matches[index].to);
  return { ...dialog, failed: false, nextMatch: index + 1, lastMatch: index };
}

/** "Replace" (the match selected last) or "Replace all"; a refusal marks the dialog failed. */
export function replaceMatches(engine: ProseEngine, dialog: ToolDialogState, all: boolean): ToolDialogState {
  if (dialog.value === '' || (!all && dialog.lastMatch === null)) return { ...dialog, failed: true };
  const applied = done(engine.replaceMatches(dialog.value, dialog.replacement, all, dialog.lastMatch ?? 0));
  return applied ? { ...dialog, failed: false, nextMatch: all ? 0 : (dialog.lastMatch ?? 0), lastMatch: null } : { ...dialog, failed: true };
}
