/**
 * The JSON text a row held when this page last wrote or read it, with the value parsed from it. A read
 * hands the text to SQLite, which answers the stored text only when it differs; so a long draft or record
 * that is still as this page left it is neither sent back nor parsed again.
 */
export class KeptTexts {
  private readonly entries = new Map<string, { readonly text: string; readonly value: unknown }>();

  constructor(private readonly limit: number) {}

  get(key: string): { readonly text: string; readonly value: unknown } | undefined {
    return this.entries.get(key);
  }

  /** Keeps `text` and its value under `key`, the most recent of at most `limit` entries. */
  set(key: string, text: string, value: unknown): void {
    this.entries.delete(key);
    this.entries.set(key, { text, value });
    while (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value as string);
  }
}

/** Key of a row of one replica. */
export const replicaRowKey = (replicaKey: string, id: string): string => `${replicaKey}\u0000${id}`;
