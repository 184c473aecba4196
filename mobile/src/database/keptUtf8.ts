/**
 * The UTF-8 of a few long texts, the most recent last, made where encoding them was cheap (in a worker).
 * Texts compare by length first, then content; the same string compares at once.
 */
export class KeptUtf8 {
  private readonly entries: { readonly text: string; readonly utf8: Uint8Array }[] = [];

  constructor(
    private readonly limit: number,
    private readonly shortest: number,
  ) {}

  /** Keeps `utf8` for `text` unless the text is shorter than worth keeping; the caller gives up the bytes. */
  remember(text: string, utf8: Uint8Array): void {
    if (text.length < this.shortest) return;
    const index = this.entries.findIndex((entry) => entry.text === text);
    if (index >= 0) this.entries.splice(index, 1);
    this.entries.push({ text, utf8 });
    if (this.entries.length > this.limit) this.entries.shift();
  }

  /** The bytes kept for `text`, if any; shared, so never handed over. */
  find(text: string): Uint8Array | undefined {
    for (let index = this.entries.length - 1; index >= 0; index -= 1) {
      if (this.entries[index].text === text) return this.entries[index].utf8;
    }
    return undefined;
  }
}
