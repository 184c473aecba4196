const entity = /&(amp|quot|apos|lt|gt|#\d+|#x[0-9a-f]+);/gi;
const named: Readonly<Record<string, string>> = { amp: '&', quot: '"', apos: "'", lt: '<', gt: '>' };

/**
 * Text with the five lower-case named entities and numeric entities of 1 to 0x10FFFF decoded; a numeric
 * entity naming a surrogate code unit stays as written (it would leave half a character behind).
 */
export function decodeEntities(text: string): string {
  if (!text.includes('&')) return text;
  return text.replace(entity, (whole, body: string) => {
    const name = named[body];
    if (name !== undefined) return name;
    let value: number;
    if (body.startsWith('#x')) value = Number.parseInt(body.slice(2), 16);
    else if (body.length > 1 && body[1] >= '0' && body[1] <= '9') value = Number.parseInt(body.slice(1), 10);
    else return whole;
    if (!(value >= 1 && value <= 0x10ffff) || (value >= 0xd800 && value <= 0xdfff)) return whole;
    return String.fromCodePoint(value);
  });
}
