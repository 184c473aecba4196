// One entry of the writer's resource catalogue and the limits every part of the catalogue shares.

/** What an entry stands for. */
export type ResourceKind = 'file' | 'link' | 'note' | 'document';

/** The kinds, in the order the catalogue lists them. */
export const RESOURCE_KINDS: readonly ResourceKind[] = ['file', 'link', 'note', 'document'];

/** One catalogue entry. */
export interface Resource {
  readonly id: string;
  readonly title: string;
  readonly kind: ResourceKind;
  /** file: a location form; link: the normalized address; note: ""; document: the document id. */
  readonly location: string;
  readonly mimeType: string;
  readonly notes: string;
  readonly memo?: string;
  readonly updatedAt: string;
  readonly createdAt?: string;
  readonly bookIds: readonly string[];
  readonly favorite: boolean;
  readonly tags?: readonly string[];
  readonly documentIds?: readonly string[];
}

/** A file as a picker or an upload hands it over. */
export interface ResourceFile {
  readonly location: string;
  readonly name: string;
  readonly mimeType: string;
}

/** Most entries a catalogue may hold. */
export const MAX_RESOURCES = 10_000;
/** Largest file that is picked, read from Drive or read by the shell (25 MiB). */
export const MAX_RESOURCE_FILE_BYTES = 26_214_400;
/** Largest catalogue file that is imported (5 MiB). */
export const MAX_CATALOG_FILE_BYTES = 5_242_880;
/** Longest document id a document reference may carry. */
export const MAX_DOCUMENT_REFERENCE_LENGTH = 512;
/** The type of a document reference. */
export const DOCUMENT_REFERENCE_MIME = 'application/x-tavrin-document-reference';
/** The id of a document reference is this prefix and the document id. */
export const DOCUMENT_REFERENCE_PREFIX = 'document-ref-';

/** The location prefixes. Only "drive:" means the same on every device. */
export const LOCATION_PREFIX = { bookmark: 'bookmark:', browser: 'browser:', drive: 'drive:' } as const;

/** True when the location means the same file on every device. */
export const isSharedLocation = (location: string) => location.startsWith(LOCATION_PREFIX.drive);
