import { cutCodeUnits } from '@/formats/text';
import { i18n } from '@/i18n/i18n';

const FILENAME_LIMIT = 120;

function defaultName(): string {
  return i18n.t('appMessages.message310', { defaultValue: 'Tavrin Documents' });
}

/**
 * A file name from a title: NFC, control characters and \ / : * ? " < > | as spaces, white space collapsed,
 * no trailing dots or spaces, the fallback when empty, at most 120 UTF-16 units (never half a surrogate pair).
 */
export function sanitizeFilename(name: string, fallback: string = defaultName()): string {
  const cleaned = name
    .normalize('NFC')
    .replace(/[\u0000-\u001f\u007f-\u009f"\\/:*?<>|]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/[. ]+$/, '');
  return cutCodeUnits(cleaned === '' ? fallback : cleaned, FILENAME_LIMIT);
}
