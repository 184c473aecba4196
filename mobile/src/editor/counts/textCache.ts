/**
 * A recency cache keyed by text, bounded by its entry count and by the total length of its keys; a key
 * longer than the whole length limit is never kept.
 */
export class TextCache<V> {
  private readonly entries = new Map<string, V>();
  private length = 0;

  constructor(private readonly maxLength: number, private readonly maxEntries: number) {}

  /** The value for `key`, computed by `make` unless kept; the key becomes the most recent. */
  get(key: string, make: (key: string) => V): V {
    const kept = this.entries.get(key);
    if (kept !== undefined || this.entries.has(key)) {
      this.entries.delete(key);
      this.entries.set(key, kept as V);
      return kept as V;
    }
    const value = make(key);
    if (key.length > this.maxLength) return value;
    this.entries.set(key, value);
    this.length += key.length;
    while (this.entries.size > this.maxEntries || this.length > this.maxLength) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
      this.length -= oldest.length;
    }
    return value;
  }

  /** Entries kept now. */
  get size(): number {
    return this.entries.size;
  }
}
