/** A translation lookup with interpolation values. */
type Translate = (key: string, values?: Record<string, unknown>) => string;

/** "3 people · 1 relationship": each number with its own plural form in the interface language. */
export function castSummary(t: Translate, people: number, edges: number): string {
  return t('cast.summary', { people: t('cast.people', { count: people }), edges: t('cast.relationships', { count: edges }) });
}
