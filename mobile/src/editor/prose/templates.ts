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

const kinds: readonly string[] = ['manuscript', 'diary', 'scheduler'];

// seam: templates module. Until the Markdown body writer installs the real templates, a template is
// checked only for its version and kind, and settling a diary is unavailable.
const seamTemplates: ProseTemplates = {
  assertProseTemplate(template) {
    if (template === null) return;
    if (typeof template !== 'object' || Array.isArray(template)) throw new Error('INVALID_PROSE_TEMPLATE');
    const record = template as Record<string, unknown>;
    if (record.version !== 1 || typeof record.kind !== 'string' || !kinds.includes(record.kind)) {
      throw new Error('INVALID_PROSE_TEMPLATE');
    }
  },
  settleDiary() {
    throw new Error('PROSE_TEMPLATES_UNAVAILABLE');
  },
  emptyProseTemplate() {
    throw new Error('PROSE_TEMPLATES_UNAVAILABLE');
  },
};

let installed: ProseTemplates = seamTemplates;

/** Installs the templates module that document checks and template operations call. */
export function installProseTemplates(templates: ProseTemplates): void {
  installed = templates;
}

/** The installed templates module (the seam's minimal checks until one is installed). */
export function proseTemplates(): ProseTemplates {
  return installed;
}

/** Restores the seam; for tests that install their own templates. */
export function resetProseTemplates(): void {
  installed = seamTemplates;
}
