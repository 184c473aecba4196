/** 32-bit multiplicative hash (×31) over the first UTF-16 code unit of each code point, unsigned base 36. */
export function hash31Base36(text: string): string {
  let hash = 0;
  for (const char of text) hash = (Math.imul(hash, 31) + char.charCodeAt(0)) | 0;
  return (hash >>> 0).toString(36);
}

/** FNV-1a 32-bit hash over the first UTF-16 code unit of each code point, unsigned base 36. */
export function fnv1aBase36(text: string): string {
  let hash = 2166136261;
  for (const char of text) {
    hash ^= char.charCodeAt(0);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(36);
}
