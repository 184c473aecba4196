// Binary strings are built a slice at a time (argument lists have limits); the Base64 encoding runs once.
const SLICE = 0x8000;

/** The bytes as standard Base64 text (with padding). */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let offset = 0; offset < bytes.length; offset += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + SLICE));
  }
  return btoa(binary);
}
