// Binary strings are built 8192 bytes at a time, which bounds each intermediate text and argument list.
const SLICE = 8192;

/** The bytes as standard Base64 text (with padding). */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let offset = 0; offset < bytes.length; offset += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + SLICE));
  }
  return btoa(binary);
}
