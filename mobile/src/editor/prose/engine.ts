import { Fragment, Slice, type Attrs, type Node as ProseNode } from 'prosemirror-model';
import {
  AllSelection,
  EditorState,
  type Plugin,
  Selection,
  TextSelection,
  type SelectionBookmark,
  type Transaction,
} from 'prosemirror-state';
import { Mapping } from 'prosemirror-transform';
import { closeHistory, history as historyPlugin, redo, undo } from 'prosemirror-history';
import { baseKeymap } from 'prosemirror-commands';
import { tableEditing } from 'prosemirror-tables';
import { isCount } from '@/records/checks';
import { proseAutoLink } from './autoLink';
import { blockIdentityPlugin } from './blockIdentity';
import { moveBlockTransaction, moveBlocksTransaction } from './blockMoves';
import { inlineClipboardSlice, mergeAnnotations, plainTextSlice } from './clipboard';
import { proseCommand, proseListKeys } from './commands';
import {
  addAnnotationTransaction,
  attachTransaction,
  blockMenuTransaction,
  imageAttrsTransaction,
  removeAnnotationTransaction,
  setAnnotationTransaction,
} from './documentEdits';
import {
  attachmentAt,
  blockPosition,
  linkAt,
  linkTargets,
  outline,
  type ProseAttachmentAt,
  type ProseLinkTarget,
  type ProseOutlineEntry,
} from './documentQueries';
import { engineKeys, guardedKeymap } from './engineKeys';
import { formatTransaction, removeMarkType, type ProseFormat } from './formatting';
import { proseInputRules } from './inputRules';
import { proseMatches, type ProseMatch } from './matches';
import { normalizeNativeTextBlocks } from './nativeTextBlocks';
import { plainProse } from './plainProse';
import {
  isCharacterAlias,
  isProseColor,
  isProseImageSource,
  isProseImageWidth,
  safeProseHref,
  type ProseAnnotations,
} from './rules';
import { proseSchema } from './schema';
import { proseSnapshot, readKeptSnapshot, storedProse, type ProseSnapshot } from './snapshot';
import { speakerTransaction } from './speaker';
import { SurfaceLifetime, type CommandResult, type SurfaceIdentity } from './surfaceLifetime';
import { proseTemplates, type ProseTemplate, type ProseTemplateKind } from './templates';

const nodes = proseSchema.nodes;

/** Most mapping entries the engine keeps; older bookmarks can no longer be mapped. */
export const mapLogLimit = 512;

/** Depth of the undo history. */
export const historyDepth = 500;

/** A selection taken at a revision of one surface, mappable to later revisions. */
export interface ProseBookmark {
  identity: SurfaceIdentity;
  revision: number;
  selection: SelectionBookmark;
}

/** The engine's state at a glance. */
export interface ProseEngineSummary {
  revision: number;
  anchor: number;
  head: number;
  composing: boolean;
}

/** The link around the selection and the range it covers. */
export interface ProseLinkAtSelection {
  href: string;
  bookmark: ProseBookmark;
}

/** An image to insert. */
export interface ProseImageInput {
  src: string;
  alt?: string | null;
  width?: number | null;
}

/** When a replacement happened, and whether it continues the previous undo step. */
export interface ProseTiming {
  time: number;
  continued: boolean;
}

type Build = (state: EditorState) => Transaction | null;

function sameIdentity(a: SurfaceIdentity, b: SurfaceIdentity): boolean {
  return a.documentId === b.documentId && a.surfaceId === b.surfaceId && a.sessionEpoch === b.sessionEpoch;
}

function rangeText(state: EditorState): string {
  return state.doc.textBetween(state.selection.from, state.selection.to, '\n');
}

// Text of `text` as paragraphs opened one level, so lines split paragraphs; the new blocks get fresh ids.
function replacementSlice(text: string): Slice {
  const doc = plainProse(text);
  const paragraphs: ProseNode[] = [];
  doc.forEach((paragraph) => paragraphs.push(paragraph.type.create({ ...paragraph.attrs, id: null }, paragraph.content)));
  return new Slice(Fragment.from(paragraphs), 1, 1);
}

// The class is long because every operation must pass the same state, lifetime and mapping log; what
// each operation builds lives in its own module (formatting, clipboard, blocks, speaker, document edits).

/**
 * Owns one editor document for one editor surface: its state and history, revisions with a log of
 * position mappings, operations from outside the key stroke (queued during a composition), snapshots
 * and save acknowledgements.
 */
export class ProseEngine {
  /** The surface's identity, revisions and waiting operations. */
  readonly lifetime: SurfaceLifetime;
  private current: EditorState;
  private maps: { revision: number; mapping: Mapping }[] = [];
  private sequence = 0;
  private documentRevision = 0;
  private listeners = new Set<(changed: boolean) => void>();
  private closed = false;
  private paragraphEnterPosition: number | null = null;

  /**
   * Builds the engine on `document` (an empty paragraph by default), with the view's own plug-ins after the
   * engine's; throws when the document breaks a rule.
   */
  constructor(identity: SurfaceIdentity, document: ProseNode = plainProse(''), viewPlugins: readonly Plugin[] = []) {
    if (document.type !== proseSchema.topNodeType) throw new Error('INVALID_PROSE_ROOT');
    document.check();
    this.lifetime = new SurfaceLifetime({ ...identity });
    this.current = EditorState.create({
      doc: document,
      plugins: [
        historyPlugin({ depth: historyDepth, newGroupDelay: 500 }),
        engineKeys(this),
        proseInputRules(),
        guardedKeymap(proseListKeys),
        guardedKeymap(baseKeymap),
        tableEditing(),
        proseAutoLink(() => this.lifetime.isComposing),
        blockIdentityPlugin(() => `${identity.sessionEpoch}-${this.next()}`),
        ...viewPlugins,
      ],
    });
  }

  /** Reads a prose snapshot into a checked document (errors of the snapshot rules), whose snapshots share the read snapshot's unchanged blocks. */
  static read(snapshot: unknown): ProseNode {
    return readKeptSnapshot(snapshot);
  }

  /** The current editor state. */
  get state(): EditorState {
    return this.current;
  }

  /** True while a document change has not been acknowledged as saved. */
  get dirty(): boolean {
    return this.documentRevision > this.lifetime.acknowledgedRevision;
  }

  /** Revision, selection and composition state. */
  get summary(): ProseEngineSummary {
    const { anchor, head } = this.current.selection;
    return { revision: this.lifetime.currentRevision, anchor, head, composing: this.lifetime.isComposing };
  }

  private next(): number {
    this.sequence += 1;
    return this.sequence;
  }

  private get idle(): boolean {
    return !this.closed && !this.lifetime.isComposing;
  }

  /** Calls `listener` after every applied dispatch with whether the document changed. */
  subscribe(listener: (changed: boolean) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** The document as a snapshot at the current revision; null while closed or composing. */
  snapshot(): ProseSnapshot | null {
    if (!this.idle) return null;
    return proseSnapshot(this.current.doc, this.lifetime.currentRevision);
  }

  /** Records that the document as of `revision` was saved. */
  acknowledge(revision: number): boolean {
    return this.lifetime.acknowledge(revision);
  }

  /** Ends the engine: waiting operations are dropped, listeners forgotten, later operations do nothing. */
  close(): void {
    this.closed = true;
    this.lifetime.close();
    this.listeners.clear();
  }

  /** Opens or ends an input composition; ending it runs the operations that waited. */
  composition(open: boolean): void {
    this.lifetime.composition(open);
  }

  // ---- transactions ----

  /** Applies a transaction with what the plug-ins append, advancing the revision; false when ignored. */
  dispatch(transaction: Transaction): boolean {
    if (this.closed) return false;
    const before = this.current;
    const { state, transactions } = before.applyTransaction(transaction);
    if (transactions.length === 0) return false;
    const mapping = new Mapping();
    for (const tr of transactions) mapping.appendMapping(tr.mapping);
    const revision = this.lifetime.advance();
    this.maps.push({ revision, mapping });
    if (this.maps.length > mapLogLimit) this.maps.shift();
    this.current = state;
    const changed = transactions.some((tr) => tr.docChanged);
    if (changed || !state.selection.eq(before.selection)) this.paragraphEnterPosition = null;
    if (changed) this.documentRevision = revision;
    for (const listener of [...this.listeners]) listener(changed);
    return true;
  }

  /** Applies a transaction made by the platform's own text input, turning its paragraph splits into line breaks. */
  dispatchInput(transaction: Transaction, paragraphEnterFlag = false): boolean {
    if (this.closed) return false;
    const state = this.current;
    const selection = state.selection;
    const intent =
      paragraphEnterFlag &&
      selection.empty &&
      selection.from === this.paragraphEnterPosition &&
      selection.$from.nodeBefore?.type === nodes.hard_break;
    const result = normalizeNativeTextBlocks(state.doc, transaction, intent);
    if (state.storedMarks && transaction.selection.empty && !transaction.storedMarksSet) {
      transaction.setStoredMarks(state.storedMarks);
    }
    if (!this.dispatch(transaction)) return false;
    if (paragraphEnterFlag && result.enterPosition !== undefined) this.paragraphEnterPosition = result.enterPosition;
    return true;
  }

  /** The Enter rule: a first Enter in a top-level paragraph breaks the line, a second at the same place splits it. */
  paragraphEnter(repeat: boolean): boolean {
    if (!this.idle) return false;
    const state = this.current;
    const selection = state.selection;
    if (!(selection instanceof TextSelection)) return false;
    const { $from, $to } = selection;
    const block = $from.parent;
    if ($from.depth !== 1 || !block.isTextblock || block.type.spec.code || !$from.sameParent($to)) return false;
    if (repeat) return true;
    const paragraph = [{ type: nodes.paragraph }];
    if (selection.empty && block.type === nodes.heading && $from.parentOffset === block.content.size) {
      return this.dispatch(closeHistory(state.tr.split($from.pos, 1, paragraph).scrollIntoView()));
    }
    if (selection.empty && selection.from === this.paragraphEnterPosition && $from.nodeBefore?.type === nodes.hard_break) {
      const tr = state.tr.delete(selection.from - 1, selection.from);
      return this.dispatch(closeHistory(tr.split(selection.from - 1, 1, paragraph).scrollIntoView()));
    }
    const tr = state.tr.replaceSelectionWith(nodes.hard_break.create()).scrollIntoView();
    if (!this.dispatch(closeHistory(tr))) return false;
    this.paragraphEnterPosition = this.current.selection.from;
    return true;
  }

  /** Forgets the line break of the last Enter (pointer down, navigation keys, blur). */
  clearParagraphEnter(): void {
    this.paragraphEnterPosition = null;
  }

  /** Drops stored marks, if any. */
  clearTypingIntent(): void {
    if (this.current.storedMarks) this.dispatch(this.current.tr.setStoredMarks(null));
  }

  /** Closes the current undo step. */
  finishHistoryGroup(): void {
    this.dispatch(closeHistory(this.current.tr));
  }

  /** Shift-Enter: a line break, unless inside a code block. */
  softBreak(): boolean {
    if (!this.idle || this.current.selection.$from.parent.type.spec.code) return false;
    return this.dispatch(closeHistory(this.current.tr.replaceSelectionWith(nodes.hard_break.create()).scrollIntoView()));
  }

  /** Mod-a: a text selection from the first to the last text position, else everything. */
  selectEverything(): boolean {
    if (!this.idle) return false;
    const doc = this.current.doc;
    const start = Selection.atStart(doc);
    const end = Selection.atEnd(doc);
    const selection =
      start instanceof TextSelection && end instanceof TextSelection
        ? TextSelection.create(doc, start.from, end.to)
        : new AllSelection(doc);
    return this.dispatch(this.current.tr.setSelection(selection));
  }

  /** Moves an empty caret past the image after (+1) or before (-1) it. */
  crossInlineImage(direction: 1 | -1): boolean {
    const selection = this.current.selection;
    if (!this.idle || !(selection instanceof TextSelection) || !selection.empty) return false;
    const image = direction > 0 ? selection.$from.nodeAfter : selection.$from.nodeBefore;
    if (image?.type !== nodes.image) return false;
    const tr = this.current.tr.setSelection(TextSelection.create(this.current.doc, selection.from + direction));
    return this.dispatch(tr.scrollIntoView());
  }

  // ---- selections and positions ----

  /** The current selection as a bookmark at the current revision. */
  bookmark(): ProseBookmark {
    return {
      identity: { ...this.lifetime.identity },
      revision: this.lifetime.currentRevision,
      selection: this.current.selection.getBookmark(),
    };
  }

  /** A text range as a bookmark at the current revision. */
  bookmarkRange(from: number, to: number = from): ProseBookmark {
    const doc = this.current.doc;
    const selection = new TextSelection(doc.resolve(from), doc.resolve(to));
    return { ...this.bookmark(), selection: selection.getBookmark() };
  }

  // Maps a bookmark to the current document, or null when the log no longer covers its revision.
  private resolve(bookmark: ProseBookmark): Selection | null {
    const current = this.lifetime.currentRevision;
    if (!isCount(bookmark.revision) || bookmark.revision > current) return null;
    let selection = bookmark.selection;
    if (bookmark.revision < current) {
      if (this.maps.length === 0 || bookmark.revision < this.maps[0].revision - 1) return null;
      for (const entry of this.maps) if (entry.revision > bookmark.revision) selection = selection.map(entry.mapping);
    }
    try {
      return selection.resolve(this.current.doc);
    } catch {
      return null;
    }
  }

  /** The bookmark resolved against the current document when it belongs to this surface; else null. */
  mappedSelection(bookmark: ProseBookmark): Selection | null {
    return sameIdentity(bookmark.identity, this.lifetime.identity) ? this.resolve(bookmark) : null;
  }

  /** Sets a text selection; rejected unless both ends lie within the document. */
  select(from: number, to: number = from): CommandResult {
    const size = this.current.doc.content.size;
    if (!isCount(from) || !isCount(to) || from > size || to > size) return 'rejected';
    return this.command(
      undefined,
      (state) => state.tr.setSelection(TextSelection.between(state.doc.resolve(from), state.doc.resolve(to))),
      false,
    );
  }

  /** The link at the selection's start and its range (for an empty selection, the whole linked run). */
  linkAtSelection(): ProseLinkAtSelection | null {
    const link = linkAt(this.current.selection);
    if (!link) return null;
    const bookmark = this.current.selection.empty ? this.bookmarkRange(link.from, link.to) : this.bookmark();
    return { href: link.href, bookmark };
  }

  /** Literal matches of `query` in the document. */
  find(query: string, caseSensitive = false): ProseMatch[] {
    return proseMatches(this.current.doc, query, caseSensitive);
  }

  /** Every top-level block with an id, in order, with the start of its text as label. */
  linkTargets(): ProseLinkTarget[] {
    return linkTargets(this.current.doc);
  }

  /** Headings and bookmarked blocks with ids, at any depth, in document order. */
  outline(): ProseOutlineEntry[] {
    return outline(this.current.doc);
  }

  /** Position of the block with `id` (the last one when several share it), or null. */
  blockPosition(id: string): number | null {
    return blockPosition(this.current.doc, id);
  }

  // ---- commands ----

  // Runs `build` through the lifetime on the state with the bookmarked selection; one undo step unless
  // `ownStep` is false.
  private command(bookmark: ProseBookmark | undefined, build: Build, ownStep = true): CommandResult {
    const mark = bookmark ?? this.bookmark();
    const command = { ...this.lifetime.command(), ...mark.identity, baseRevision: mark.revision };
    return this.lifetime.run(command, () => {
      if (this.closed) return false;
      const selection = this.resolve(mark);
      if (!selection) return false;
      const state = selection.eq(this.current.selection)
        ? this.current
        : this.current.apply(this.current.tr.setSelection(selection));
      let tr: Transaction | null;
      try {
        tr = build(state);
      } catch {
        return false;
      }
      if (!tr) return false;
      return this.dispatch(ownStep ? closeHistory(tr) : tr);
    });
  }

  /** Toggles a mark over the bookmarked selection; colours and links must be valid. */
  format(mark: ProseFormat, attrs?: Attrs, bookmark?: ProseBookmark): CommandResult {
    if (!Object.prototype.hasOwnProperty.call(proseSchema.marks, mark)) return 'rejected';
    if ((mark === 'textColor' || mark === 'highlight') && !isProseColor(attrs?.color)) return 'rejected';
    if (mark === 'link' && !safeProseHref(attrs?.href)) return 'rejected';
    return this.command(bookmark, (state) => formatTransaction(state, mark, attrs));
  }

  /** Removes every link over the range and the stored link mark. */
  unlink(bookmark?: ProseBookmark): CommandResult {
    return this.command(bookmark, (state) => removeMarkType(state.tr, state, proseSchema.marks.link));
  }

  /** Runs the named tool command on the bookmarked selection. */
  tool(name: string, argument?: unknown, bookmark?: ProseBookmark): CommandResult {
    return this.command(bookmark, (state) => {
      let result: Transaction | null = null;
      proseCommand(name, argument)(state, (tr) => (result = tr));
      return result;
    });
  }

  /** Replaces all matches of `query`, or the one at `index`, by `replacement` (lines split paragraphs). */
  replaceMatches(query: string, replacement: string, all = false, index = 0, caseSensitive = false): CommandResult {
    return this.command(undefined, (state) => {
      const matches = proseMatches(state.doc, query, caseSensitive);
      const chosen = all ? matches : matches[index] ? [matches[index]] : [];
      if (chosen.length === 0) return null;
      const tr = state.tr;
      const slice = replacementSlice(replacement);
      for (const match of [...chosen].reverse()) tr.replace(match.from, match.to, slice);
      return tr;
    });
  }

  /** Replaces the range by `text` (lines split paragraphs) when it still holds `expectedText`. */
  replaceSelection(text: string, bookmark?: ProseBookmark, expectedText?: string, timing?: ProseTiming): CommandResult {
    return this.command(
      bookmark,
      (state) => {
        if (expectedText !== undefined && rangeText(state) !== expectedText) return null;
        const tr = state.tr.replaceSelection(replacementSlice(text));
        if (timing) tr.setTime(timing.time);
        return tr;
      },
      !timing?.continued,
    );
  }

  /** Adds a new annotation with `text` and its reference at the end of the range. */
  addAnnotation(text: string, bookmark?: ProseBookmark): CommandResult {
    return this.command(bookmark, (state) => addAnnotationTransaction(state, `note-${this.epochId()}-${this.next()}`, text));
  }

  /** Replaces the range by images whose sources pass the image source rule. */
  insertImages(images: readonly ProseImageInput[], bookmark?: ProseBookmark, expectedText?: string): CommandResult {
    if (images.length === 0 || images.some((image) => !isProseImageSource(image.src))) return 'rejected';
    return this.command(bookmark, (state) => {
      if (expectedText !== undefined && rangeText(state) !== expectedText) return null;
      const created = images.map((image) =>
        nodes.image.create({ src: image.src, alt: image.alt ?? null, width: image.width ?? null, title: null }),
      );
      return state.tr.replaceSelection(new Slice(Fragment.from(created), 0, 0)).scrollIntoView();
    });
  }

  /** Inserts one image. */
  insertImage(src: string, alt: string | null, bookmark?: ProseBookmark): CommandResult {
    if (!isProseImageSource(src)) return 'rejected';
    return this.insertInline('image', { src, alt, title: null }, bookmark);
  }

  /** Replaces the range by one inline node of `type`. */
  insertInline(type: string, attrs: Attrs, bookmark?: ProseBookmark): CommandResult {
    const nodeType = Object.prototype.hasOwnProperty.call(nodes, type) ? nodes[type] : undefined;
    if (!nodeType?.isInline || nodeType.isText) return 'rejected';
    if (type === 'character' && !isCharacterAlias(attrs.alias)) return 'rejected';
    if (type === 'image' && !isProseImageSource(attrs.src)) return 'rejected';
    return this.command(bookmark, (state) => state.tr.replaceSelectionWith(nodeType.create(attrs)));
  }

  /** Makes `alias` the speaker of the caret's line. */
  insertSpeaker(alias: string, bookmark?: ProseBookmark): CommandResult {
    if (!isCharacterAlias(alias)) return 'rejected';
    return this.command(bookmark, (state) => speakerTransaction(state, alias));
  }

  /** Replaces the range by a pasted slice (flattened to inline content with `inline`). */
  pasteSlice(slice: Slice, bookmark?: ProseBookmark, inline = false): CommandResult {
    return this.command(bookmark, (state) =>
      markPaste(state.tr.replaceSelection(inline ? inlineClipboardSlice(slice) : slice)).scrollIntoView(),
    );
  }

  /** Pastes plain text: one text inside a code block, else lines joined by line breaks. */
  paste(text: string, bookmark?: ProseBookmark): CommandResult {
    return this.command(bookmark, (state) => {
      const { $from, $to } = state.selection;
      const inCode = Boolean($from.parent.type.spec.code) && $from.sameParent($to);
      return markPaste(state.tr.replaceSelection(plainTextSlice(text, inCode)));
    });
  }

  /** Pastes a rich document, merging its annotations into the document's. */
  pasteRich(document: ProseNode, bookmark?: ProseBookmark, expectedText?: string, inline = false): CommandResult {
    if (document.type !== proseSchema.topNodeType) return 'rejected';
    return this.command(bookmark, (state) => {
      if (expectedText !== undefined && rangeText(state) !== expectedText) return null;
      const merged = this.mergeInto(state, document);
      const slice = Slice.maxOpen(merged.content);
      const tr = state.tr.replaceSelection(inline ? inlineClipboardSlice(slice) : slice);
      return markPaste(tr.setDocAttribute('annotations', merged.annotations));
    });
  }

  /** Appends a rich document at the end, merging its annotations. */
  appendRich(document: ProseNode): CommandResult {
    if (document.type !== proseSchema.topNodeType) return 'rejected';
    return this.command(undefined, (state) => {
      const merged = this.mergeInto(state, document);
      return state.tr.insert(state.doc.content.size, merged.content).setDocAttribute('annotations', merged.annotations);
    });
  }

  private mergeInto(state: EditorState, document: ProseNode) {
    return mergeAnnotations(state.doc.attrs.annotations, document, () => `pasted-${this.epochId()}-${this.next()}`);
  }

  // The session epoch as it may appear inside annotation ids.
  private epochId(): string {
    return this.lifetime.identity.sessionEpoch.replace(/[^\w-]/g, '');
  }

  /** Puts an attachment placeholder for a file being attached under `taskId`. */
  attach(id: string, taskId: string, bookmark?: ProseBookmark): CommandResult {
    return this.command(bookmark, (state) => attachTransaction(state, id, taskId));
  }

  /** Swaps the top-level blocks the selection touches with the block before (-1) or after (+1). */
  moveBlock(direction: -1 | 1): CommandResult {
    if (direction !== -1 && direction !== 1) return 'rejected';
    return this.command(undefined, (state) => moveBlockTransaction(state, direction));
  }

  // ---- direct operations ----

  private direct(build: Build): boolean {
    if (!this.idle) return false;
    let tr: Transaction | null;
    try {
      tr = build(this.current);
    } catch {
      return false;
    }
    return tr !== null && this.dispatch(closeHistory(tr));
  }

  /** Removes an annotation and every reference to it. */
  removeAnnotation(id: string): boolean {
    return this.direct((state) => removeAnnotationTransaction(state, id));
  }

  /** Sets the text of annotation `id`; false unless the id is letters, digits, "_" and "-". */
  annotation(id: string, text: string): boolean {
    if (typeof id !== 'string' || !/^[\w-]+$/.test(id) || typeof text !== 'string') return false;
    return this.direct((state) => setAnnotationTransaction(state, id, text));
  }

  /** Sets the caption (and alternative text and width when given) of the image at the selection. */
  imageCaption(title: string, alt?: string | null, width?: number | null): boolean {
    if (width !== undefined && width !== null && !isProseImageWidth(width)) return false;
    const attrs: Record<string, unknown> = { title };
    if (alt !== undefined) attrs.alt = alt;
    if (width !== undefined) attrs.width = width;
    return this.direct((state) => imageAttrsTransaction(state, attrs));
  }

  /** Sets the width of the image at the selection. */
  imageWidth(width: number): boolean {
    if (!isProseImageWidth(width)) return false;
    return this.direct((state) => imageAttrsTransaction(state, { width }));
  }

  /**
   * Replaces the whole document by a snapshot's, when the current document is `expectedDocument` (or, without
   * one, the revision is `expectedRevision`); throws the snapshot's reading errors.
   */
  replaceDocument(snapshot: unknown, expectedRevision: number, expectedDocument?: ProseNode): boolean {
    if (!this.idle) return false;
    const state = this.current;
    if (expectedDocument ? !state.doc.eq(expectedDocument) : this.lifetime.currentRevision !== expectedRevision) {
      return false;
    }
    const doc = readKeptSnapshot(snapshot);
    if (doc.eq(state.doc)) return true;
    const tr = state.tr
      .replaceWith(0, state.doc.content.size, doc.content)
      .setDocAttribute('template', doc.attrs.template)
      .setDocAttribute('annotations', doc.attrs.annotations)
      .setStoredMarks(null);
    return this.dispatch(closeHistory(tr));
  }

  /** A block menu action ("color", "bookmark", "caption", "select", "delete", "duplicate", or add) on a top-level block. */
  blockMenuAction(blockId: string, action: string, value = ''): boolean {
    return this.direct((state) => blockMenuTransaction(state, blockId, action, value));
  }

  /** Moves the consecutive top-level blocks `ids` before (or after) the block `targetId`. */
  moveBlocks(ids: readonly string[], targetId: string, after: boolean): boolean {
    return this.direct((state) => moveBlocksTransaction(state, ids, targetId, after));
  }

  /** Sets the document's template after checking it (a bad template throws, even when closed). */
  setTemplate(template: ProseTemplate | null): boolean {
    proseTemplates().assertProseTemplate(template);
    return this.direct((state) => state.tr.setDocAttribute('template', template));
  }

  /** Settles the current diary day with `text` and the rich content, then switches the template to `kind`. */
  changeTemplate(kind: ProseTemplateKind, text: string): boolean {
    if (!this.idle) return false;
    const templates = proseTemplates();
    const doc = this.current.doc;
    const current = (doc.attrs.template as ProseTemplate | null) ?? templates.emptyProseTemplate();
    const settled = templates.settleDiary(current, text, {
      content: storedProse(doc).content ?? [],
      annotations: { ...(doc.attrs.annotations as ProseAnnotations) },
    });
    return this.setTemplate({ ...settled, kind });
  }

  /** Undoes or redoes one step. */
  history(kind: 'undo' | 'redo'): boolean {
    if (!this.idle) return false;
    return (kind === 'undo' ? undo : redo)(this.current, (tr) => this.dispatch(tr));
  }

  /** Marks a pending attachment of `taskId` ready with its reference, outside the undo history. */
  completeAttachment(id: string, taskId: string, reference: unknown): boolean {
    if (this.closed) return false;
    const found = attachmentAt(this.current.doc, id);
    if (!found || found.node.attrs.taskId !== taskId || found.node.attrs.status !== 'pending') return false;
    const tr = this.current.tr
      .setNodeMarkup(found.position, undefined, { ...found.node.attrs, status: 'ready', reference })
      .setMeta('addToHistory', false);
    return this.dispatch(tr);
  }

  /** The last attachment with `id` and its position, or null. */
  findAttachment(id: string): ProseAttachmentAt | null {
    return this.closed ? null : attachmentAt(this.current.doc, id);
  }
}

function markPaste(tr: Transaction): Transaction {
  return tr.setMeta('paste', true).setMeta('uiEvent', 'paste');
}
