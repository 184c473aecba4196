import type { TFunction } from 'i18next';
import type { Resource } from '@/resources/catalog';

/** A row of the list: what it shows and reads out. */
export interface ResourceRowText {
  readonly label: string;
  readonly description: string;
  readonly icon: 'text-note' | 'link' | 'file-export';
}

/** The row of an entry; `writingType` is the referenced document's type, when it has one. */
export function resourceRowText(resource: Resource, t: TFunction, writingType?: string): ResourceRowText {
  const icon = resource.kind === 'link' ? 'link' : resource.kind === 'file' ? 'file-export' : 'text-note';
  if (resource.kind === 'document') {
    const type = t(`writingTypes.types.${writingType ?? 'blank'}.title`);
    return { label: resource.title, description: t('resourceReferences.documentType', { type }), icon };
  }
  let description = t('resourceReferences.attachmentType', { kind: t(`resources.kinds.${resource.kind}`) });
  if (resource.kind === 'file') {
    description += ` · ${t(resource.location.startsWith('drive:') ? 'resources.driveLocation' : 'resources.localLocation')}`;
  }
  return { label: resource.title, description, icon };
}

/** The writing type of each listed document, by id (the library's summaries carry it). */
export function writingTypesOf(documents: readonly { id: string }[]): Map<string, string | undefined> {
  return new Map(documents.map((document) => [document.id, (document as { writingType?: string }).writingType]));
}
