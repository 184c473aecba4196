/** The lower-case hex SHA-256 of the text's UTF-8 bytes: what a server nonce travels as to a sign-in provider. */
export async function nonceHash(nonce: string): Promise<string> {
  const digest = await globalThis.crypto.subtle.digest('SHA-256', new TextEncoder().encode(nonce));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}
