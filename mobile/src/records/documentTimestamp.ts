/**
 * The next `updatedAt` of a document: the later of now and one millisecond after the previous
 * time (now when the previous time does not parse), so stored times only grow.
 */
export function nextDocumentTimestamp(previous: string | undefined, now: number = Date.now()): string {
  const before = previous === undefined ? Number.NaN : Date.parse(previous);
  return new Date(Number.isFinite(before) ? Math.max(now, before + 1) : now).toISOString();
}
