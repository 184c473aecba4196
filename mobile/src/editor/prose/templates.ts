import { manuscriptTemplates } from '@/editor/markdown/templates';
import type { ProseAnnotations } from './rules';

/** Template kinds a document can carry. */
export type ProseTemplateKind = 'manuscript' | 'diary' | 'scheduler';

/** A document's template record (the `template` attribute of `doc`); its full rules belong to the templates module. */
export interface ProseTemplate {
  version: number;
  kind: ProseTemplateKind;
  date: string;
  [field: string]: unknown;
}

/** The rich content of one diary day as the engine hands it to `settleDiary`. */
export interface ProseRichDay {
  content: unknown[];
  annotations: ProseAnnotations;
}

/** What the schema and the engine need from the templates module. */
export interface ProseTemplates {
  /** Nothing for null; throws "INVALID_PROSE_TEMPLATE" (or the diary format's error) for a bad record. */
  assertProseTemplate(template: unknown): void;
  /** Stores `text` (and `rich`) as the entry of the template's date when the template is a diary. */
  settleDiary(template: ProseTemplate, text: string, rich?: ProseRichDay): ProseTemplate;
  /** A fresh manuscript template dated today. */
  emptyProseTemplate(): ProseTemplate;
}

// The template rules live with the body writer, which wraps diary and scheduler bodies.
let installed: ProseTemplates = manuscriptTemplates;

/** Installs the templates module that document checks and template operations call. */
export function installProseTemplates(templates: ProseTemplates): void {
  installed = templates;
}

/** The installed templates module (the body writer's templates unless a test installed others). */
export function proseTemplates(): ProseTemplates {
  return installed;
}

/** Restores the body writer's templates; for tests that install their own. */
export function resetProseTemplates(): void {
  installed = manuscriptTemplates;
}
