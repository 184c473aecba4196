import { i18n } from '@/i18n';
import { invoke, isInsideShell } from '@/shell';

/** Shell command that takes an http or https link and hands it to the system's default browser. */
export const OPEN_URL_COMMAND = 'open_external_link';

/** True for the link targets the editor hands to the system browser: http and https, any case. */
export function isOpenableLink(href: string): boolean {
  try {
    const url = new URL(href);
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch {
    return false;
  }
}

/**
 * Opens an external link in the system browser: through the shell's opener inside the shell (never a pop-up
 * of the shell's own), a new browsing context without an opener elsewhere. Other schemes are refused with a
 * message the writer can read.
 */
export async function openExternalLink(href: string): Promise<void> {
  if (!isOpenableLink(href)) throw new Error(i18n.t('editor.links.refused'));
  if (isInsideShell()) await invoke(OPEN_URL_COMMAND, { url: href });
  else window.open(href, '_blank', 'noopener,noreferrer');
}
