/**
 * A bounded map from text keys to computed values, kept in recency order. The bound counts the keys'
 * lengths and the entries; a key longer than the whole bound is computed but never stored.
 */
export class MarkdownCache<T> {
  private readonly entries = new Map<string, T>();
  private characters = 0;

  constructor(readonly maximumCharacters = 256_000, readonly maximumEntries = 256) {}

  /** The value of `key`, computed on a miss; a hit becomes the most recent entry. */
  get(key: string, compute: () => T): T {
    if (this.entries.has(key)) {
      const value = this.entries.get(key) as T;
      this.entries.delete(key);
      this.entries.set(key, value);
      return value;
    }
    const value = compute();
    if (key.length > this.maximumCharacters) return value;
    this.entries.set(key, value);
    this.characters += key.length;
    while (this.characters > this.maximumCharacters || this.entries.size > this.maximumEntries) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
      this.characters -= oldest.length;
    }
    return value;
  }

  /** How many entries are kept. */
  get size(): number {
    return this.entries.size;
  }
}
