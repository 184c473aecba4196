/** Id of a writing type a document can be created as. */
export type WritingTypeId =
  | 'blank'
  | 'scheduler'
  | 'timeline'
  | 'characters'
  | 'world'
  | 'diary'
  | 'news'
  | 'travel'
  | 'sketch';

/** Writing types in picker order; `available` marks what the type picker offers. */
export const writingTypes: readonly { readonly id: WritingTypeId; readonly available: boolean }[] = [
  { id: 'blank', available: true },
  { id: 'scheduler', available: true },
  { id: 'timeline', available: true },
  { id: 'characters', available: true },
  { id: 'world', available: true },
  { id: 'diary', available: true },
  { id: 'news', available: false },
  { id: 'travel', available: false },
  { id: 'sketch', available: false },
];

/** The id when it names an available writing type, else undefined. */
export function availableWritingType(id: unknown): WritingTypeId | undefined {
  return writingTypes.find((type) => type.available && type.id === id)?.id;
}

/** A structured writing type: a body in one of the marker-led formats. */
export type StructuredWritingType = 'diary' | 'timeline' | 'scheduler' | 'characters' | 'world';
