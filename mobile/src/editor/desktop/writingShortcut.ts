/** The ten actions of the writing menu and its shortcuts. */
export const WRITING_ACTIONS = ['bold', 'italic', 'strike', 'heading', 'list', 'quote', 'code', 'link', 'annotation', 'bookmark'] as const;

/** One writing action by name. */
export type WritingAction = (typeof WRITING_ACTIONS)[number];

/** True for the ten writing action names and nothing else. */
export function isWritingAction(name: unknown): name is WritingAction {
  return typeof name === 'string' && (WRITING_ACTIONS as readonly string[]).includes(name);
}

/** The key fields a shortcut is read from. */
export type ShortcutKey = Pick<KeyboardEvent, 'code' | 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

function normalizedKey(event: ShortcutKey): string {
  if (event.code.startsWith('Key')) return event.code.slice(3).toLowerCase();
  if (event.code.startsWith('Digit')) return event.code.slice(5);
  return event.key.toLowerCase();
}

const OPTION_KEYS: Record<string, WritingAction> = { m: 'annotation', '1': 'heading', c: 'code' };
const SHIFT_KEYS: Record<string, WritingAction> = { b: 'bookmark', x: 'strike', '7': 'list', '&': 'list', '9': 'quote', '(': 'quote' };
const PLAIN_KEYS: Record<string, WritingAction> = { b: 'bold', i: 'italic', k: 'link' };

/** The writing action or "fullscreen" a key press asks for; undefined for any other key. Command and Control are one. */
export function writingShortcut(event: ShortcutKey): WritingAction | 'fullscreen' | undefined {
  const key = normalizedKey(event);
  if (key === 'f11') return 'fullscreen';
  if (key === 'f' && event.ctrlKey && event.metaKey && !event.altKey && !event.shiftKey) return 'fullscreen';
  if (event.ctrlKey === event.metaKey) return undefined;
  const pick = (table: Record<string, WritingAction>) => (Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined);
  if (event.altKey) return event.shiftKey ? undefined : pick(OPTION_KEYS);
  if (event.shiftKey) return pick(SHIFT_KEYS);
  return pick(PLAIN_KEYS);
}
