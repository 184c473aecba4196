import type { ReactNode } from 'react';
import type { ReadingPresentation } from '@/editor/renderer';
import type { BookCharacter } from '@/records';
import type { ProseImageInput, ProseSnapshot, SurfaceIdentity } from '@/editor/prose';
import type { LinkPreviewLoader } from '@/editor/toolbar';
import type { ProsePosition } from '@/editor/viewport';
import type { CheckpointStatus } from './checkpointStatus';

/** A capture: the document and selection at one moment, kept by id so later work can target that selection. */
export interface SurfaceCapture {
  id: string;
  snapshot: ProseSnapshot;
  from: number;
  to: number;
  text: string;
  blockFrom: number;
  blockTo: number;
  blockText: string;
  /** The id of the top-level block holding the selection's start, when it has one. */
  blockId?: string | null;
}

/** The kinds of command the writing session sends the surface. */
export type WritingCommandKind = 'capture' | 'tool' | 'flush' | 'undo' | 'focus' | 'character' | 'ai' | 'dictation';

/** A command of the writing session to its surface, answered once by id. */
export interface WritingCommand {
  id: number;
  identity: SurfaceIdentity;
  kind: WritingCommandKind;
  text?: string;
  captureId?: string;
  action?: string;
  runId?: string;
}

/** The surface's answer to one command. */
export interface WritingCommandResult {
  id: number;
  applied: boolean;
  reason?: 'INPUT_BUSY' | 'CAPTURE_EXPIRED';
  capture?: SurfaceCapture;
}

/** The document header's record: title, book and the muted line beneath. */
export interface DocumentHeading {
  title: string;
  titleLabel: string;
  titlePlaceholder: string;
  bookTitle: string;
  bookLabel: string;
  /** Text, or an element that renders the counts itself when they change. */
  statistics: ReactNode;
  storageNote: string;
  adoptLabel?: string;
  headingFontFamily?: string;
  muted?: string;
  /** Shown in the empty body, where the writer's first words will go. */
  bodyPlaceholder?: string;
}

/** Editor typography: sizes in pixels and the widest line. */
export interface SurfaceTypography {
  fontSize: number;
  lineHeight: number;
  maxWidth: number;
  headingFontFamily?: string;
}

/** Everything the surface is given; only the identity is required. */
export interface SurfaceInputs {
  identity: SurfaceIdentity;
  /** A stored snapshot, read and checked by the engine; an empty paragraph when absent. */
  initial?: unknown;
  initialPosition?: ProsePosition;
  onCheckpoint?(snapshot: ProseSnapshot): Promise<void>;
  onPositionChange?(position: ProsePosition): Promise<void> | void;
  onStatusChange?(status: CheckpointStatus): Promise<void> | void;
  onToolState?(state: { marks: string[] }): Promise<void> | void;
  onPreviewChange?(open: boolean): Promise<void> | void;
  documentHeading?: DocumentHeading;
  onTitleChange?(title: string): Promise<void> | void;
  onChooseBook?(): Promise<void> | void;
  onAdoptDocument?(): Promise<void> | void;
  externalToolbar?: boolean;
  richTools?: boolean;
  typography?: SurfaceTypography;
  /** The preview's typography and dialogue style. */
  readingPresentation?: ReadingPresentation;
  /** A downloadable font given as a "data:font/ttf;base64," URI. */
  font?: { family: string; uri: string };
  /** Vertical right-to-left writing in the preview. */
  verticalPreview?: boolean;
  dark?: boolean;
  palette?: { background: string; foreground: string };
  interactionEpoch?: number;
  onOpenLink?(href: string): Promise<void> | void;
  commands?: readonly WritingCommand[];
  onCommandResult?(result: WritingCommandResult): Promise<void> | void;
  labels?: Readonly<Record<string, string>>;
  /** Asks the writer for pictures and stores them; answers what to insert. */
  pickImages?(): Promise<readonly ProseImageInput[]>;
  /** Stores pictures given as data URLs; answers what to insert. */
  importImages?(dataUrls: readonly string[]): Promise<readonly ProseImageInput[]>;
  /** The book's characters: speakers in the text show their portraits and names. */
  characters?: readonly BookCharacter[];
  /** A URL the editor may show for a picture's source, or null. */
  resolveImage?(source: string): Promise<string | null>;
  /** The system clipboard: "paste" answers its text, any other kind copies `text`. */
  clipboard?(kind: string, text: string): Promise<string | null>;
  /** The host's document actions offered in the "More tools" panel. */
  documentActions?: readonly string[];
  /** Runs a host action on the document; a snapshot answered replaces the document. */
  onDocumentAction?(name: string, snapshot: ProseSnapshot, selection: { from: number; to: number; text: string }): Promise<ProseSnapshot | null> | ProseSnapshot | null | void;
  /** Loads a link's preview for the link dialog; nothing when the page gives none. */
  loadLinkPreview?: LinkPreviewLoader;
  /** The virtual viewport for long documents (on unless false). */
  virtualize?: boolean;
}
