const dottedQuad = /^\d+\.\d+\.\d+\.\d+$/;

/**
 * The normalised form of a public https address a preview may be fetched for, else undefined: no
 * credentials, a dotted host name that is neither four digit runs nor "localhost" or one of its
 * sub-domains. One trailing dot of the host is ignored for the test, so "localhost." and "x.localhost."
 * are refused as well.
 */
export function previewUrl(value: string): string | undefined {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return undefined;
  }
  if (url.protocol !== 'https:' || url.username !== '' || url.password !== '') return undefined;
  const host = url.hostname.endsWith('.') ? url.hostname.slice(0, -1) : url.hostname;
  if (!host.includes('.') || dottedQuad.test(host)) return undefined;
  if (host === 'localhost' || host.endsWith('.localhost')) return undefined;
  return url.href;
}
