// Hands a public link to the share picker inside the shell, else the browser's share sheet, else the clipboard.
import { env } from '@/api';
import { copyText } from '@/clipboard';
import { invoke, isInsideShell } from '@/shell';

/** What became of a share: shown in a share sheet, cancelled there, or copied to the clipboard. */
export type ShareOutcome = 'shared' | 'cancelled' | 'copied';

/** Hands `url` (with an optional title) to the shell's share picker, else the browser's share sheet, else the clipboard. */
export async function sharePublicUrl(url: string, title?: string): Promise<ShareOutcome> {
  if (isInsideShell()) {
    const shown = await invoke<boolean>('share_public_url', { url }).catch(() => false);
    if (shown) return 'shared';
  }
  if (typeof navigator !== 'undefined' && typeof navigator.share === 'function') {
    try {
      await navigator.share(title === undefined ? { url } : { url, title });
      return 'shared';
    } catch (error) {
      if (error instanceof DOMException && error.name === 'AbortError') return 'cancelled';
      throw error;
    }
  }
  await copyText(url);
  return 'copied';
}

/** The title a shared writing goes under: its own and its book's, whichever it has. */
export function sharedWritingTitle(title: string, bookTitle: string): string {
  return [title.trim(), bookTitle.trim()].filter((part) => part !== '').join(' — ');
}

/** Shares the web site address of a note's reading page under its title and its book's. */
export async function shareWriting(document: { id: string; title: string }, bookTitle: string): Promise<ShareOutcome> {
  const title = sharedWritingTitle(document.title, bookTitle);
  return sharePublicUrl(`${env.EXPO_PUBLIC_WEB_URL.replace(/\/$/, '')}/note/${encodeURIComponent(document.id)}`, title === '' ? undefined : title);
}
