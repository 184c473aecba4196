// Hands a public link to the share picker inside the shell, else the browser's share sheet, else the clipboard.
import { env } from '@/api';
import { copyText } from '@/clipboard';
import { invoke, isInsideShell } from '@/shell';

export type ShareOutcome = 'shared' | 'cancelled' | 'copied';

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

/** Shares the web site address of a note's reading page. */
export async function shareWriting(document: { id: string; title: string }): Promise<ShareOutcome> {
  return sharePublicUrl(`${env.EXPO_PUBLIC_WEB_URL.replace(/\/$/, '')}/note/${encodeURIComponent(document.id)}`, document.title);
}
