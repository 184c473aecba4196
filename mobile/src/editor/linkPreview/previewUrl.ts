const dottedQuad = /^\d+\.\d+\.\d+\.\d+$/;

/**
 * The normalised form of a public https address a preview may be fetched for, else undefined: no credentials, a
 * dotted host name without empty labels that is neither four digit runs nor "localhost" or one of its
 * sub-domains. One trailing dot of the host names the same host and is dropped from the address, as the shell's
 * fetch drops it (the two sides share their case table).
 */
export function previewUrl(value: string): string | undefined {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return undefined;
  }
  if (url.protocol !== 'https:' || url.username !== '' || url.password !== '') return undefined;
  if (url.hostname.endsWith('.')) url.hostname = url.hostname.slice(0, -1);
  const host = url.hostname;
  if (!host.includes('.') || host.split('.').includes('') || dottedQuad.test(host)) return undefined;
  if (host === 'localhost' || host.endsWith('.localhost')) return undefined;
  return url.href;
}
