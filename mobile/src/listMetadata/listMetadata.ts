import { createPersistentThumbnail } from '@/images/thumbnails';
import { referencedMarkdownImageIds } from '@/editor/markdown/bodyBlocks';
import { documentPreviewText } from '@/editor/markdown/plainText';
import { sha256Hex } from '@/storage/randomness';
import { type CardDocument, cardPhoto } from '@/formats/cardDocument';
import { CAST_MARKER, parseCast } from '@/formats/cast';
import { castEdges } from '@/formats/castGraph';
import { diaryModelMarkdown, parseDiary } from '@/formats/diary';
import { SCHEDULER_MARKER, schedulerPreview } from '@/formats/scheduler';
import { codePointCount, cutCodePoints, cutCodeUnits } from '@/formats/text';
import { TIMELINE_MARKER, parseTimeline, timelineStats } from '@/formats/timeline';
import { WORLD_MARKER, parseWorld } from '@/formats/world';
import type { StructuredWritingType } from '@/formats/writingTypes';

/** The list summary of one document body, stored as JSON beside the document. */
export interface DocumentListMetadata {
  writingType?: StructuredWritingType;
  diarySummary?: { date: string; preview: string; count: number }[];
  previewText: string;
  timelineSummary?: { total: number; range: string; acts: number };
  castSummary?: { people: number; edges: number };
  worldSummary?: { total: number };
  representativeAttachmentId?: string;
  representativeThumbnail?: string;
}

/** The body-dialect and image helpers the summary needs; tests replace them. */
export interface ListMetadataHelpers {
  /** Plain preview text of a Markdown body. */
  documentPreviewText(body: string): string;
  /** Distinct attachment ids of the attached images of a Markdown text, in order. */
  referencedMarkdownImageIds(text: string): string[];
  /** A small persistent thumbnail of an image URI, or undefined when none can be made. */
  createPersistentThumbnail(uri: string): Promise<string | undefined>;
}

/** The body dialect's own preview and image helpers, and the page's thumbnailer. */
export const defaultListMetadataHelpers: ListMetadataHelpers = {
  documentPreviewText,
  referencedMarkdownImageIds,
  createPersistentThumbnail,
};

/** The one write of list metadata: the narrowest slice of a database connection it needs. */
export interface ListMetadataDatabase {
  runAsync(sql: string, params: readonly (string | number | null)[]): Promise<unknown>;
}

const PREVIEW_LIMIT = 2048;
const RANGE_LIMIT = 256;
const DIARY_PREVIEW_UNITS = 240;
const THUMBNAIL_MEMO_SIZE = 64;

// Thumbnails by SHA-256 of the data URL, oldest first; shared by every caller in the process.
const thumbnailMemo = new Map<string, Promise<string | undefined>>();

async function memoisedThumbnail(dataUrl: string, helpers: ListMetadataHelpers): Promise<string | undefined> {
  const key = await sha256Hex(dataUrl);
  let pending = thumbnailMemo.get(key);
  if (!pending) {
    pending = helpers.createPersistentThumbnail(dataUrl).catch(() => undefined);
    thumbnailMemo.set(key, pending);
    if (thumbnailMemo.size > THUMBNAIL_MEMO_SIZE) thumbnailMemo.delete(thumbnailMemo.keys().next().value as string);
  }
  const thumbnail = await pending;
  if (thumbnail === undefined && thumbnailMemo.get(key) === pending) thumbnailMemo.delete(key);
  return thumbnail;
}

/** Empties the process-wide thumbnail table (tests and sign-out). */
export function clearListThumbnails(): void {
  thumbnailMemo.clear();
}

async function cardThumbnail(doc: CardDocument, helpers: ListMetadataHelpers): Promise<string | undefined> {
  for (const card of doc.cards) {
    const photo = cardPhoto(card);
    if (photo !== undefined) return memoisedThumbnail(photo, helpers);
  }
  return undefined;
}

// Card bodies show no preview text; their first usable photo stands for them.
async function cardMetadata(
  doc: CardDocument,
  summary: Omit<DocumentListMetadata, 'previewText'>,
  helpers: ListMetadataHelpers,
): Promise<Omit<DocumentListMetadata, 'representativeAttachmentId'>> {
  const thumbnail = await cardThumbnail(doc, helpers);
  return { ...summary, previewText: '', ...(thumbnail !== undefined ? { representativeThumbnail: thumbnail } : {}) };
}

function preview(text: string, helpers: ListMetadataHelpers): string {
  return cutCodePoints(helpers.documentPreviewText(text), PREVIEW_LIMIT);
}

interface StructuredMetadata extends Omit<DocumentListMetadata, 'representativeAttachmentId'> {
  // The Markdown the attached images are read from, when it is not the body itself.
  imageText?: string;
}

async function structuredMetadata(body: string, helpers: ListMetadataHelpers): Promise<StructuredMetadata | undefined> {
  if (body.startsWith(SCHEDULER_MARKER)) {
    return { writingType: 'scheduler', previewText: preview(schedulerPreview(body), helpers) };
  }
  if (body.startsWith(TIMELINE_MARKER)) {
    const model = parseTimeline(body);
    if (!model) return undefined;
    const { total, range, acts } = timelineStats(model.events, model.timeKind);
    const timelineSummary = { total, range: cutCodePoints(range, RANGE_LIMIT), acts };
    return { writingType: 'timeline', previewText: '', timelineSummary };
  }
  if (body.startsWith(CAST_MARKER)) {
    const doc = parseCast(body);
    if (!doc) return undefined;
    const castSummary = { people: doc.cards.length, edges: castEdges(doc.cards).length };
    return cardMetadata(doc, { writingType: 'characters', castSummary }, helpers);
  }
  if (body.startsWith(WORLD_MARKER)) {
    const doc = parseWorld(body);
    if (!doc) return undefined;
    return cardMetadata(doc, { writingType: 'world', worldSummary: { total: doc.cards.length } }, helpers);
  }
  const diary = parseDiary(body);
  if (!diary) return undefined;
  const markdown = diaryModelMarkdown(diary);
  return {
    writingType: 'diary',
    diarySummary: diary.entries.map((entry) => ({
      date: entry.date,
      preview: cutCodeUnits(entry.text, DIARY_PREVIEW_UNITS),
      count: codePointCount(entry.text),
    })),
    previewText: preview(markdown, helpers),
    imageText: markdown,
  };
}

/** The list summary of a body: its writing type, preview text, type summary and representative image. */
export async function documentListMetadata(
  body: string,
  helpers: ListMetadataHelpers = defaultListMetadataHelpers,
): Promise<DocumentListMetadata> {
  const structured: StructuredMetadata = (await structuredMetadata(body, helpers)) ?? {
    previewText: preview(body, helpers),
  };
  const attachmentId = helpers.referencedMarkdownImageIds(structured.imageText ?? body)[0];
  // Keys in the order of the stored summary.
  const ordered: DocumentListMetadata = {
    ...(structured.writingType !== undefined ? { writingType: structured.writingType } : {}),
    ...(structured.diarySummary ? { diarySummary: structured.diarySummary } : {}),
    previewText: structured.previewText,
    ...(structured.timelineSummary ? { timelineSummary: structured.timelineSummary } : {}),
    ...(structured.castSummary ? { castSummary: structured.castSummary } : {}),
    ...(structured.worldSummary ? { worldSummary: structured.worldSummary } : {}),
    ...(attachmentId !== undefined ? { representativeAttachmentId: attachmentId } : {}),
    ...(structured.representativeThumbnail !== undefined
      ? { representativeThumbnail: structured.representativeThumbnail }
      : {}),
  };
  return ordered;
}

/** Computes a body's list summary and stores it for the document with one bound-parameter statement. */
export async function saveDocumentListMetadata(
  database: ListMetadataDatabase,
  documentId: string,
  body: string,
  helpers: ListMetadataHelpers = defaultListMetadataHelpers,
): Promise<DocumentListMetadata> {
  const metadata = await documentListMetadata(body, helpers);
  await database.runAsync('INSERT OR REPLACE INTO document_list_metadata(document_id,payload_json) VALUES(?,?)', [
    documentId,
    JSON.stringify(metadata),
  ]);
  return metadata;
}
