/** A version text: three runs of 1 to 6 digits separated by dots. */
export const VERSION_PATTERN = /^\d{1,6}\.\d{1,6}\.\d{1,6}$/;

/** -1, 0 or 1: the versions compared part by part as numbers, a missing part counting as 0. */
export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  const left = a.split('.');
  const right = b.split('.');
  for (let i = 0; i < Math.max(left.length, right.length); i += 1) {
    const x = Number(left[i] ?? 0);
    const y = Number(right[i] ?? 0);
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}
