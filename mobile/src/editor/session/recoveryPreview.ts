import { visibleBodyText } from '@/editor/counts';
import { cutCodeUnits } from '@/formats/text';

/** How much of a recovery the prompt shows, in UTF-16 code units. */
export const RECOVERY_PREVIEW_UNITS = 240;

/**
 * The start of a recovery's text as the writer wrote it: what a reader sees of the body (no Markdown markers,
 * block comments or character references such as a stored trailing space), its first 240 code units.
 */
export function recoveryPreview(body: string): string {
  return cutCodeUnits(visibleBodyText(body).trim(), RECOVERY_PREVIEW_UNITS);
}
