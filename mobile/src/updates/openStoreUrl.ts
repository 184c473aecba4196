import { invoke, isInsideShell } from '@/shell';

/**
 * Opens the store address: inside the shell in the default browser through the shell's link command (never in the
 * application's own window), elsewhere by loading it in the current page.
 * seam: the shell's `open_preview_link` command arrives with link previews; until then the call fails and the gate
 * shows its "could not open" line.
 */
export async function openStoreUrl(url: string): Promise<void> {
  if (isInsideShell()) {
    await invoke('open_preview_link', { url });
    return;
  }
  window.location.assign(url);
}
