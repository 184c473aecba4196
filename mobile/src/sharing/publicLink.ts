// Public link rule of link previews, and the share link itself.

const DOTTED_QUAD = /^\d+\.\d+\.\d+\.\d+$/;

/** The normalized address when `text` is a public https address (dotted host, no credentials, not loopback-like), else nothing. */
export function previewUrl(text: string): string | undefined {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return undefined;
  }
  const host = url.hostname;
  if (url.protocol !== 'https:' || url.username !== '' || url.password !== '') return undefined;
  if (!host.includes('.') || DOTTED_QUAD.test(host) || host.endsWith('.localhost')) return undefined;
  return url.href;
}
