import { env } from '@/api/env';
import { matchSupportedLocale } from '@/i18n';
import { openExternalLink } from '@/editor/session/externalLinks';

/** The legal pages of the web site. */
export type LegalDocument = 'privacy' | 'terms' | 'support';

/** The legal page's address: the web site without its trailing "/", the interface's locale, the kind, and "/". */
export function legalDocumentUrl(webAddress: string, language: string, kind: LegalDocument): string {
  const locale = matchSupportedLocale(language) ?? 'en';
  return `${webAddress.replace(/\/+$/, '')}/${locale}/${kind}/`;
}

/** Opens a legal page in the system browser (through the shell's opener inside the shell). */
export function openLegalDocument(language: string, kind: LegalDocument): Promise<void> {
  return openExternalLink(legalDocumentUrl(env.EXPO_PUBLIC_WEB_URL, language, kind));
}
