import { closesFence, fenceOf, maskCode, mayBeFence } from './codeMask';
import { cutOut } from './commentPass';

/** Prefix of the page anchors the reading view gives annotation definitions. */
export const ANNOTATION_ID_PREFIX = 'tavrin-note-';

/** Annotation definitions: id to text, in the order of each id's first definition. */
export type AnnotationDefinitions = Map<string, string>;

/** One reference "[^id]" in a text, with UTF-16 offsets. */
export interface AnnotationReference {
  id: string;
  start: number;
  end: number;
}

/** An annotation as a document lists it: numbered in order of first reference. */
export interface DocumentAnnotation {
  id: string;
  number: number;
  text: string;
  anchorLength?: number;
}

const definitionLine = /^\[\^([\p{L}\p{N}_-]+)\]:[ \t]*/u;
const definitionAt = /\[\^([\p{L}\p{N}_-]+)\]:[ \t]*/uy;
const referencePattern = /\[\^([\p{L}\p{N}_-]+)\](?!:)/gu;
const anchorPattern = /^<!-- tavrin:anchor length=(\d+) -->/;
const superscripts = '⁰¹²³⁴⁵⁶⁷⁸⁹';

interface DefinitionSpan {
  id: string;
  start: number;
  end: number;
  text: string;
}

/** True when the line at `pos` continues a definition: it starts with four spaces or a tab. */
function continuesDefinition(text: string, pos: number): boolean {
  return text.charCodeAt(pos) === 0x09 || text.startsWith('    ', pos);
}

/**
 * Definitions, found line by line outside fenced code; `end` stops before the line feed after the definition.
 * A definition's own lines (its text is stored as typed) open no fence and no code span, so backticks in one
 * note never hide the next, and the text after "]:" is measured on the text itself (a note may begin with code).
 * Lines are looked at in place: only a definition's own lines are copied.
 */
function definitionSpans(text: string): DefinitionSpan[] {
  if (!text.includes('[^')) return [];
  const spans: DefinitionSpan[] = [];
  let fence: { char: string; length: number } | undefined;
  for (let pos = 0; pos <= text.length; ) {
    let end = text.indexOf('\n', pos);
    if (end < 0) end = text.length;
    definitionAt.lastIndex = pos;
    const match = fence || !text.startsWith('[^', pos) ? null : definitionAt.exec(text);
    if (!match) {
      if (mayBeFence(text, pos, end)) {
        const line = text.slice(pos, end);
        if (fence) {
          if (closesFence(line, fence)) fence = undefined;
        } else fence = fenceOf(line);
      }
      pos = end + 1;
      continue;
    }
    const start = pos;
    const parts = [text.slice(pos + match[0].length, end)];
    while (end < text.length && continuesDefinition(text, end + 1)) {
      pos = end + 1;
      end = text.indexOf('\n', pos);
      if (end < 0) end = text.length;
      parts.push(text.slice(pos + (text.charCodeAt(pos) === 0x09 ? 1 : 4), end));
    }
    spans.push({ id: match[1], start, end, text: parts.join('\n').trim() });
    pos = end + 1;
  }
  return spans;
}

/** The definitions of a text, first text per id, and the ranges they fill (each from a line start to a line end). */
export function findAnnotationDefinitions(text: string): { definitions: AnnotationDefinitions; spans: { start: number; end: number }[] } {
  const definitions: AnnotationDefinitions = new Map();
  const spans = definitionSpans(text);
  for (const span of spans) if (!definitions.has(span.id)) definitions.set(span.id, span.text);
  return { definitions, spans };
}

/** The text without its definitions (surrounding line feeds stay) and the definitions, first text per id. */
export function splitAnnotations(text: string): { body: string; definitions: AnnotationDefinitions } {
  const { definitions, spans } = findAnnotationDefinitions(text);
  return { body: cutOut(text, spans), definitions };
}

/** References "[^id]" outside code and outside definitions, in order. */
export function annotationReferences(text: string): AnnotationReference[] {
  const masked = maskCode(text);
  const spans = definitionSpans(text);
  const references: AnnotationReference[] = [];
  for (const match of masked.matchAll(referencePattern)) {
    const start = match.index;
    if (spans.some((span) => start >= span.start && start < span.end)) continue;
    references.push({ id: match[1], start, end: start + match[0].length });
  }
  return references;
}

/** True when the trimmed text begins with a definition "[^id]:". */
export function isAnnotationDefinitionBlock(text: string): boolean {
  return definitionLine.test(text.trim());
}

/** One definition in the writer's form: continuation lines indented by four spaces. */
function definitionText(id: string, text: string): string {
  return `[^${id}]: ${text.replace(/\n/g, '\n    ')}`;
}

/** `body` followed by the annotation section of `annotations` (unchanged when there are none). */
export function serializeAnnotations(
  body: string,
  annotations: Iterable<[string, string]> | Record<string, string>,
): string {
  const entries = Symbol.iterator in annotations ? [...(annotations as Iterable<[string, string]>)] : Object.entries(annotations);
  if (entries.length === 0) return body;
  return `${body.replace(/\n+$/, '')}\n\n${entries.map(([id, text]) => definitionText(id, text)).join('\n')}`;
}

/** Each definition whose id is in `map` replaced by the map's text, or removed when the value is null. */
export function rewriteAnnotationDefinitions(text: string, map: Record<string, string | null>): string {
  let result = '';
  let index = 0;
  for (const span of definitionSpans(text)) {
    if (!Object.hasOwn(map, span.id)) continue;
    const value = map[span.id];
    result += text.slice(index, span.start) + (value === null ? '' : definitionText(span.id, value));
    index = span.end;
  }
  return result + text.slice(index);
}

/** The decimal digits of `n` as superscript digits. */
export function superscriptNumber(n: number): string {
  return String(n).replace(/\d/g, (digit) => superscripts[Number(digit)]);
}

function superscriptValue(run: string): number {
  return Number([...run].map((char) => superscripts.indexOf(char)).join(''));
}

// Superscript runs outside code (and outside the definitions) become references to existing definitions.
function linkSuperscripts(body: string, definitions: AnnotationDefinitions): { body: string; changed: boolean } {
  const masked = maskCode(body);
  const ids = [...definitions.keys()];
  let changed = false;
  let result = '';
  let index = 0;
  for (const match of masked.matchAll(/[⁰¹²³⁴⁵⁶⁷⁸⁹]+/g)) {
    const value = superscriptValue(match[0]);
    const id = definitions.has(String(value)) ? String(value) : ids[value - 1];
    if (id === undefined) continue;
    result += `${body.slice(index, match.index)}[^${id}]`;
    index = match.index + match[0].length;
    changed = true;
  }
  return { body: result + body.slice(index), changed };
}

// A reference pushed past a line break by editing moves back to the text its anchor covers.
function repairAnchors(body: string, definitions: AnnotationDefinitions): { body: string; changed: boolean } {
  let changed = false;
  let result = body;
  for (const reference of annotationReferences(body).reverse()) {
    const definition = definitions.get(reference.id);
    const anchor = definition === undefined ? null : anchorPattern.exec(definition);
    if (!anchor || definition === undefined) continue;
    const space = /\s+$/.exec(result.slice(0, reference.start))?.[0] ?? '';
    const length = Number(anchor[1]);
    if (!space.includes('\n') || space.length >= length) continue;
    const marker = result.slice(reference.start, reference.end);
    const before = reference.start - space.length;
    result = result.slice(0, before) + marker + space + result.slice(reference.end);
    definitions.set(reference.id, definition.replace(anchorPattern, `<!-- tavrin:anchor length=${length - space.length} -->`));
    changed = true;
  }
  return { body: result, changed };
}

/** The text with superscript numbers turned into references and detached anchors repaired. */
export function normalizeAnnotationReferences(text: string): string {
  const { body, definitions } = splitAnnotations(text);
  if (definitions.size === 0) return text;
  const linked = linkSuperscripts(body, definitions);
  const repaired = repairAnchors(linked.body, definitions);
  if (!linked.changed && !repaired.changed) return text;
  return serializeAnnotations(repaired.body, definitions);
}

/** The annotations of a text in order of first reference, numbered from 1, anchor comments taken off. */
export function parseDocumentAnnotations(text: string): DocumentAnnotation[] {
  const { body, definitions } = splitAnnotations(normalizeAnnotationReferences(text));
  const listed: DocumentAnnotation[] = [];
  for (const reference of annotationReferences(body)) {
    const definition = definitions.get(reference.id);
    if (definition === undefined || listed.some((entry) => entry.id === reference.id)) continue;
    const anchor = anchorPattern.exec(definition);
    const annotation: DocumentAnnotation = {
      id: reference.id,
      number: listed.length + 1,
      text: anchor ? definition.slice(anchor[0].length).trim() : definition,
    };
    if (anchor) annotation.anchorLength = Number(anchor[1]);
    listed.push(annotation);
  }
  return listed;
}

/** The number the next annotation of a text gets. */
export function nextAnnotationNumber(text: string): number {
  return parseDocumentAnnotations(text).length + 1;
}

/** Text for display: numbered references become links to their notes, definitions are gone. */
export function renderAnnotationReferences(text: string, annotations: readonly DocumentAnnotation[]): string {
  const { body } = splitAnnotations(normalizeAnnotationReferences(text));
  const numbers = new Map(annotations.map((annotation) => [annotation.id, annotation.number]));
  let result = '';
  let index = 0;
  for (const reference of annotationReferences(body)) {
    const number = numbers.get(reference.id);
    if (number === undefined) continue;
    result += `${body.slice(index, reference.start)}[${superscriptNumber(number)}](#${ANNOTATION_ID_PREFIX}${reference.id})`;
    index = reference.end;
  }
  return (result + body.slice(index)).replace(/\n{3,}/g, '\n\n');
}

/** The annotation id of a note link "#tavrin-note-<id>", else undefined. */
export function annotationIdFromUrl(url: string): string | undefined {
  const prefix = `#${ANNOTATION_ID_PREFIX}`;
  return url.startsWith(prefix) ? url.slice(prefix.length) : undefined;
}
