import type { EncodedText, SqlParameter, SqlValue } from '@/database';
import { jsonParameter } from './jsonText';

/**
 * A row's JSON text as kept: the text, its UTF-8 when it was read as bytes, or null when this page wrote
 * it as bytes, which `jsonParameter` of the value puts together again from its kept pieces.
 */
export type KeptText = string | Uint8Array | null;

const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

/**
 * The JSON text a row held when this page last wrote or read it, with the value parsed from it. A read
 * hands the text to SQLite, which answers the stored text only when it differs; so a long draft or record
 * that is still as this page left it is neither sent back nor parsed again.
 */
export class KeptTexts {
  private readonly entries = new Map<string, { readonly text: KeptText; readonly value: unknown }>();

  constructor(private readonly limit: number) {}

  get(key: string): { readonly text: KeptText; readonly value: unknown } | undefined {
    return this.entries.get(key);
  }

  /** Keeps `text` and its value under `key`, the most recent of at most `limit` entries. */
  set(key: string, text: KeptText, value: unknown): void {
    this.entries.delete(key);
    this.entries.set(key, { text, value });
    while (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value as string);
  }
}

/** A kept text as a statement parameter; kept UTF-8 goes as a copy, since a statement takes its bytes. */
export async function keptParameter({ text, value }: { readonly text: KeptText; readonly value: unknown }): Promise<SqlParameter> {
  if (text === null) return jsonParameter(value);
  return typeof text === 'string' ? text : { utf8: text.slice() };
}

/** What to keep of a JSON parameter about to be written: its text; its bytes, which the statement takes, are made again. */
export function keptTextOf(parameter: string | EncodedText): KeptText {
  return typeof parameter === 'string' ? parameter : null;
}

/**
 * A JSON column read as `CAST(… AS BLOB)`: its UTF-8 comes over as bytes (copied, not re-encoded), and is
 * both kept for the next read's comparison and decoded here for parsing. Null stays null.
 */
export function storedJson(value: SqlValue | undefined): { readonly text: string; readonly kept: KeptText } | null {
  if (value === null || value === undefined) return null;
  if (value instanceof Uint8Array) return { text: decoder.decode(value), kept: value };
  const text = String(value);
  return { text, kept: text };
}

/** Key of a row of one replica. */
export const replicaRowKey = (replicaKey: string, id: string): string => `${replicaKey}\u0000${id}`;
