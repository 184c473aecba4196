// Keys, tokens and nonces of public shares travel as Base64url text without padding.

const STANDARD = /^[A-Za-z0-9+/]*={0,2}$/;

/** Base64url of `bytes`: "+" as "-", "/" as "_", no trailing "=". */
export function encodeShareKey(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** The bytes of a Base64url text (padding optional); throws on any other character. */
export function decodeShareKey(text: string): Uint8Array {
  let standard = text.replace(/-/g, '+').replace(/_/g, '/');
  while (standard.length % 4 !== 0) standard += '=';
  if (!STANDARD.test(standard)) throw new Error('Invalid Base64url text');
  const binary = atob(standard);
  return Uint8Array.from(binary, (char) => char.charCodeAt(0));
}

/** True for exactly 43 Base64url characters: the text form of a 32-byte key or token. */
export function isShareKeyText(text: unknown): text is string {
  return typeof text === 'string' && /^[A-Za-z0-9_-]{43}$/.test(text);
}
