const webScheme = /^https?:\/\//i;
// eslint-disable-next-line no-control-regex
const control = /[\u0000-\u001f\u007f]/;

/**
 * A link text as the link target to store: a web address typed with spaces gets them percent-encoded (its
 * parsed, normalised form); anything else, and an address that does not parse, is kept as typed. Whether the
 * target is allowed at all is the engine's link rule.
 */
export function proseLinkInput(text: string): string {
  if (!webScheme.test(text) || !text.includes(' ') || control.test(text)) return text;
  try {
    return new URL(text).href;
  } catch {
    return text;
  }
}
