import { invoke, isInsideShell } from '@/shell';

/**
 * Opens the store address: inside the shell in the default browser through the shell's link command (never in the
 * application's own window), elsewhere by loading it in the current page.
 */
export async function openStoreUrl(url: string): Promise<void> {
  if (isInsideShell()) {
    await invoke('open_preview_link', { url });
    return;
  }
  window.location.assign(url);
}
