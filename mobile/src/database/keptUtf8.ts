/**
 * The UTF-8 of long texts, made where encoding them was cheap (in a worker). A text given with an owner
 * (the object it came with, such as a checkpoint's projection) is kept while that object lives: a save
 * may run seconds after its checkpoint, when many newer ones have come. Others are the few most recent.
 * Texts compare by length first, then content; the same string compares at once.
 */
export class KeptUtf8 {
  private readonly entries: { readonly text: string; readonly utf8: Uint8Array }[] = [];
  private owners: WeakRef<object>[] = [];
  private readonly owned = new WeakMap<object, { readonly text: string; readonly utf8: Uint8Array }>();

  constructor(
    private readonly limit: number,
    private readonly shortest: number,
  ) {}

  /**
   * Keeps `utf8` for `text` unless the text is shorter than worth keeping, while `owner` lives when one is
   * given; the caller gives up the bytes.
   */
  remember(text: string, utf8: Uint8Array, owner?: object): void {
    if (text.length < this.shortest) return;
    if (owner !== undefined) {
      if (!this.owned.has(owner)) this.owners.push(new WeakRef(owner));
      this.owned.set(owner, { text, utf8 });
      this.owners = this.owners.filter((ref) => ref.deref() !== undefined);
      return;
    }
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
    for (let index = this.owners.length - 1; index >= 0; index -= 1) {
      const owner = this.owners[index].deref();
      const entry = owner === undefined ? undefined : this.owned.get(owner);
      if (entry !== undefined && entry.text === text) return entry.utf8;
    }
    return undefined;
  }
}
