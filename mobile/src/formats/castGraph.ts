import type { Card } from './cardDocument';
import { CAST_COLORS, CAST_KEYS, type CastColor } from './cast';
import { splitLines } from './text';

/** How a relation line is drawn. */
export interface CastStyle {
  readonly color: CastColor;
  readonly shape: 'solid' | 'dashed' | 'dotted';
  readonly arrow: 'none' | 'single' | 'double';
}

/** A drawn relation between two cards. */
export interface CastEdge {
  readonly id: string;
  readonly from: string;
  readonly to: string;
  readonly label: string;
  readonly style: CastStyle;
  /** True when the style came from the source card's stored styles. */
  readonly custom: boolean;
  /** True when the edge stands for a matching pair in both directions. */
  readonly reciprocal?: true;
}

const MIN_POSITION = -1 / 3;
const MAX_POSITION = 4 / 3;
const POSITION = /^(-?[\d.]+)\s*,\s*(-?[\d.]+)$/;

const clampPosition = (value: number): number => Math.min(MAX_POSITION, Math.max(MIN_POSITION, value));

/** The card's place on the graph canvas (0 … 1): its stored position, else a place on a circle. */
export function castPosition(card: Card, index: number, count: number): { x: number; y: number } {
  const stored = POSITION.exec(card.values.get(CAST_KEYS.position) ?? '');
  if (stored) {
    const [x, y] = [Number(stored[1]), Number(stored[2])];
    if (Number.isFinite(x) && Number.isFinite(y)) return { x: clampPosition(x), y: clampPosition(y) };
  }
  if (count <= 1) return { x: 0.5, y: 0.45 };
  const angle = -Math.PI / 2 + (2 * Math.PI * index) / Math.max(1, count);
  return { x: 0.5 + 0.31 * Math.cos(angle), y: 0.46 + 0.3 * Math.sin(angle) };
}

/** A dragged position as stored: x and y with five decimals joined by ",". */
export function formatCastPosition(x: number, y: number): string {
  return `${x.toFixed(5)},${y.toFixed(5)}`;
}

const PRESETS: readonly [readonly string[], CastStyle][] = [
  [['가족', 'Family'], { color: 'accent', shape: 'solid', arrow: 'none' }],
  [['연인', 'Lovers'], { color: 'brand', shape: 'solid', arrow: 'double' }],
  [['친구', 'Friends'], { color: 'secondary', shape: 'solid', arrow: 'none' }],
  [['동료', 'Colleagues'], { color: 'secondary', shape: 'dashed', arrow: 'single' }],
  [['라이벌', 'Rivals'], { color: 'deepAccent', shape: 'dashed', arrow: 'double' }],
  [['스승', 'Mentor'], { color: 'ink', shape: 'solid', arrow: 'single' }],
  [['원수', 'Enemies'], { color: 'deepBrand', shape: 'dotted', arrow: 'double' }],
];

const DEFAULT_STYLE: CastStyle = { color: 'ink', shape: 'solid', arrow: 'single' };

/** The preset style of a relation label; ink, solid, single for a label that names no preset. */
export function castPreset(label: string): CastStyle {
  const trimmed = label.trim();
  return PRESETS.find(([labels]) => labels.includes(trimmed))?.[1] ?? DEFAULT_STYLE;
}

const LEGACY_COLORS: Record<string, CastColor> = {
  'foreground-950': 'ink',
  'primary-500': 'brand',
  'accent-500': 'accent',
  'secondary-500': 'secondary',
  'primary-700': 'deepBrand',
  'accent-700': 'deepAccent',
};

function readColor(value: string | undefined): CastColor {
  const known = CAST_COLORS.find((color) => color === value);
  return known ?? (value !== undefined && Object.hasOwn(LEGACY_COLORS, value) ? LEGACY_COLORS[value] : 'ink');
}

/** Reads a stored styles value into a map from target name to style. */
export function castStyles(text: string): Map<string, CastStyle> {
  const styles = new Map<string, CastStyle>();
  for (const entry of text.split(/[;\n]/)) {
    const [rawName, color, shape, arrow] = entry.trim().split('|');
    if (rawName === '') continue;
    let name = rawName;
    try {
      name = decodeURIComponent(rawName);
    } catch {
      // A name that cannot be decoded is kept as written.
    }
    styles.set(name, {
      color: readColor(color),
      shape: shape === 'dashed' || shape === 'dotted' ? shape : 'solid',
      arrow: arrow === 'none' || arrow === 'double' ? arrow : 'single',
    });
  }
  return styles;
}

/** Writes a styles map as stored: entries "name|color|shape|arrow" joined by " ; ". */
export function serializeCastStyles(styles: ReadonlyMap<string, CastStyle>): string {
  return [...styles]
    .map(([name, style]) => `${encodeURIComponent(name)}|${style.color}|${style.shape}|${style.arrow}`)
    .join(' ; ');
}

/**
 * The card a relation line points at: the other named card the line contains, preferring names that
 * begin the line and then longer names; nothing when that name is shared by another card.
 */
export function relationTarget(line: string, card: Card, cards: readonly Card[]): Card | undefined {
  const start = line.trimStart();
  const candidates = cards
    .filter((other) => other.id !== card.id && other.name.trim() !== '' && line.includes(other.name.trim()))
    .map((other, order) => ({ other, order, name: other.name.trim() }))
    .sort(
      (a, b) =>
        Number(start.startsWith(b.name)) - Number(start.startsWith(a.name)) ||
        b.name.length - a.name.length ||
        a.order - b.order,
    );
  const best = candidates[0];
  if (!best) return undefined;
  const shared = cards.some((other) => other !== best.other && other.name.trim() === best.name);
  return shared ? undefined : best.other;
}

/** The label of a relation line: the line without the target's name and surrounding punctuation. */
export function relationLabel(line: string, target: Card): string {
  return line.replace(target.name.trim(), '').replace(/^[\s—–\-:·,()[\]]+|[\s—–\-:·,()[\]]+$/g, '');
}

/** The stored relation line for a target and label: name, " — " and the cleaned label. */
export function relationLine(target: Card, label: string): string {
  return `${target.name.trim()} — ${label.replace(/[\r\n]+/g, ' ').trim()}`;
}

/** The relation lines of a card. */
export function relationLines(card: Card): string[] {
  return splitLines(card.values.get(CAST_KEYS.relations) ?? '');
}

/** Relation edges of a cast; matching pairs without a single arrow merge into one reciprocal edge. */
export function castEdges(cards: readonly Card[]): CastEdge[] {
  const edges: CastEdge[] = [];
  for (const card of cards) {
    if (card.name.trim() === '') continue;
    const styles = castStyles(card.values.get(CAST_KEYS.styles) ?? '');
    const seen = new Set<string>();
    for (const line of relationLines(card)) {
      const target = relationTarget(line, card, cards);
      if (!target || seen.has(target.id)) continue;
      seen.add(target.id);
      const label = relationLabel(line, target);
      const stored = styles.get(target.name.trim());
      edges.push({
        id: `${card.id}|${target.id}`,
        from: card.id,
        to: target.id,
        label,
        style: stored ?? castPreset(label),
        custom: stored !== undefined,
      });
    }
  }
  return mergeReciprocal(edges);
}

function sameStyle(a: CastStyle, b: CastStyle): boolean {
  return a.color === b.color && a.shape === b.shape && a.arrow === b.arrow;
}

function mergeReciprocal(edges: readonly CastEdge[]): CastEdge[] {
  const dropped = new Set<CastEdge>();
  const result: CastEdge[] = [];
  for (const edge of edges) {
    if (dropped.has(edge)) continue;
    const reverse = edges.find(
      (other) =>
        !dropped.has(other) &&
        other.from === edge.to &&
        other.to === edge.from &&
        other.label === edge.label &&
        sameStyle(other.style, edge.style),
    );
    if (reverse && edge.style.arrow !== 'single') {
      dropped.add(reverse);
      result.push({ ...edge, reciprocal: true });
    } else {
      result.push(edge);
    }
  }
  return result;
}
