import { CAST_KEYS, type Card, type CastEdge, castEdges, castPhoto } from '@/formats';
import type { ColorScheme } from '@/theme/colors';
import { castColor, roleColor } from './castColors';
import {
  type CastCamera, type CastNode, type CastPoint, castEdgeCurve, castNarrow, castNodeRadius, castPlaced, fitCamera,
} from './castGeometry';

/** Escapes text for SVG content and attribute values. */
export function escapeXml(text: string): string {
  return text.replace(/[&<>"']/g, (char) => `&#${char.charCodeAt(0)};`);
}

/** A connection being drawn from one node towards the pointer. */
export interface CastConnection {
  readonly from: string;
  readonly to?: string;
  readonly point: CastPoint;
}

/** What a drawing shows beyond the cards. */
export interface CastDrawingOptions {
  readonly width: number;
  readonly height: number;
  readonly camera: CastCamera;
  readonly selected?: string;
  /** Ids of the cards matching the filter; every card when absent. */
  readonly matched?: ReadonlySet<string>;
  readonly connection?: CastConnection;
  /** A card being dragged, at its live position (0 … 1 units). */
  readonly moved?: { readonly id: string; readonly point: CastPoint };
  /** Draw the photos into the drawing (the poster) rather than over it (the screen). */
  readonly photos: boolean;
  /** Text of a label pill for an edge without a label. */
  readonly addRelationLabel: string;
}

/** Where a label pill of an edge stands, for the screen's hit areas. */
export interface CastLabelSpot {
  readonly edge: CastEdge;
  readonly point: CastPoint;
}

/** The layout a drawing was made from. */
export interface CastLayout {
  readonly nodes: CastNode[];
  readonly r: number;
  readonly edges: CastEdge[];
  readonly labels: CastLabelSpot[];
}

// Width of a text: ASCII characters count 0.55 of the font size, others a whole one.
function textWidth(text: string, size: number): number {
  let units = 0;
  for (const char of text) units += char.codePointAt(0)! < 128 ? 0.55 : 1;
  return units * size;
}

const n = (value: number) => String(Math.round(value * 100) / 100);

function initials(name: string): string {
  const trimmed = name.trim();
  return trimmed === '' ? '?' : [...trimmed].slice(0, 2).join('');
}

/** Ids of the selected card's neighbours along the edges. */
function neighbours(edges: readonly CastEdge[], selected: string | undefined): Set<string> {
  const ids = new Set<string>();
  for (const edge of edges) {
    if (edge.from === selected) ids.add(edge.to);
    if (edge.to === selected) ids.add(edge.from);
  }
  return ids;
}

/** The layout of the named cards and their edges for a drawing. */
export function castLayout(cards: readonly Card[], options: Pick<CastDrawingOptions, 'width' | 'height' | 'moved' | 'selected' | 'matched' | 'connection'>): CastLayout {
  const nodes = castPlaced(cards, options.width, options.height, options.moved);
  const r = castNodeRadius(options.width, nodes.length);
  const byId = new Map(nodes.map((node) => [node.card.id, node]));
  const edges = castEdges(cards).filter((edge) => byId.has(edge.from) && byId.has(edge.to));
  const labels: CastLabelSpot[] = [];
  const centre = { x: options.width / 2, y: options.height / 2 };
  for (const edge of edges) {
    if (!edgeEmphasised(edge, options) || (edge.label === '' && options.selected === undefined)) continue;
    const curve = curveOf(edge, edges, byId, r, centre);
    labels.push({ edge, point: curve.mid });
  }
  return { nodes, r, edges, labels };
}

function edgeEmphasised(edge: CastEdge, options: Pick<CastDrawingOptions, 'selected' | 'matched' | 'connection'>): boolean {
  if (options.connection) return false;
  const touches = options.selected === undefined || edge.from === options.selected || edge.to === options.selected;
  const matched = !options.matched || (options.matched.has(edge.from) && options.matched.has(edge.to));
  return touches && matched;
}

function curveOf(edge: CastEdge, edges: readonly CastEdge[], byId: Map<string, CastNode>, r: number, centre: CastPoint) {
  const paired = edges.some((other) => other.from === edge.to && other.to === edge.from);
  return castEdgeCurve(byId.get(edge.from)!, byId.get(edge.to)!, r, paired, centre, edge.style.arrow);
}

/**
 * The relation map as SVG text: background, edges with their label pills, and nodes with their initials
 * (or photos, when `photos` is set), role dots and name pills, all under the camera.
 */
export function castDrawing(cards: readonly Card[], colours: ColorScheme, options: CastDrawingOptions): string {
  const { width, height, camera, selected, matched, connection } = options;
  const narrow = castNarrow(width);
  const layout = castLayout(cards, options);
  const { nodes, r, edges } = layout;
  const byId = new Map(nodes.map((node) => [node.card.id, node]));
  const centre = { x: width / 2, y: height / 2 };
  const near = neighbours(edges, selected);
  const parts: string[] = [];
  const defs: string[] = [];
  const fontSize = narrow ? 11 : 15;

  for (const edge of edges) {
    const curve = curveOf(edge, edges, byId, r, centre);
    const stroke = escapeXml(castColor(edge.style.color, colours));
    const emphasised = edgeEmphasised(edge, options);
    const dash = edge.style.shape === 'dashed' ? ' stroke-dasharray="7 5"' : edge.style.shape === 'dotted' ? ' stroke-dasharray="1 5"' : '';
    const look = `stroke="${stroke}" stroke-width="${emphasised ? 2.5 : 1.5}" stroke-opacity="${emphasised ? 1 : 0.12}" fill="none" stroke-linecap="round"`;
    parts.push(`<path d="${curve.path}" ${look}${dash}/>`);
    for (const [tip, back] of curve.arrows) {
      parts.push(`<line x1="${n(tip.x)}" y1="${n(tip.y)}" x2="${n(back.x)}" y2="${n(back.y)}" ${look}/>`);
    }
    if (emphasised && (edge.label !== '' || selected !== undefined)) {
      const text = edge.label !== '' ? edge.label : options.addRelationLabel;
      const pill = Math.max(48, Math.min(220, textWidth(text, fontSize) + 20));
      parts.push(
        `<rect x="${n(curve.mid.x - pill / 2)}" y="${n(curve.mid.y - 12)}" width="${n(pill)}" height="24" rx="12" fill="${escapeXml(colours.surface)}" stroke="${stroke}" stroke-width="1"/>`,
        `<text x="${n(curve.mid.x)}" y="${n(curve.mid.y)}" font-size="${fontSize}" fill="${stroke}" text-anchor="middle" dominant-baseline="central">${escapeXml(text)}</text>`,
      );
    }
  }

  nodes.forEach((node, index) => {
    const id = node.card.id;
    const isSelected = id === selected;
    let opaque = (!matched || matched.has(id)) && (selected === undefined || isSelected || near.has(id));
    if (connection) opaque = id === connection.from || id === connection.to;
    const photo = options.photos ? castPhoto(node.card) : undefined;
    const role = node.card.values.get(CAST_KEYS.role) ?? '';
    const dot = { x: node.x + 0.76 * r, y: node.y - 0.76 * r };
    const name = node.card.name.trim();
    const pillWidth = Math.min(130, [...name].length * (narrow ? 8 : 12) + 12);
    const group: string[] = [];
    if (connection?.to === id) {
      group.push(`<circle cx="${n(node.x)}" cy="${n(node.y)}" r="${n(r + 10)}" fill="none" stroke="${escapeXml(colours.primary)}" stroke-width="3"/>`);
    }
    group.push(
      `<circle cx="${n(node.x)}" cy="${n(node.y)}" r="${n(r + 3)}" fill="none" stroke="${escapeXml(isSelected ? colours.primary : colours.outlineVariant)}" stroke-width="2"/>`,
      `<circle cx="${n(node.x)}" cy="${n(node.y)}" r="${n(r)}" fill="${escapeXml(colours.secondaryContainer)}"/>`,
    );
    if (photo) {
      defs.push(`<clipPath id="cast-photo-${index}"><circle cx="${n(node.x)}" cy="${n(node.y)}" r="${n(r)}"/></clipPath>`);
      group.push(
        `<image href="${escapeXml(photo)}" x="${n(node.x - r)}" y="${n(node.y - r)}" width="${n(2 * r)}" height="${n(2 * r)}" preserveAspectRatio="xMidYMid slice" clip-path="url(#cast-photo-${index})"/>`,
      );
    } else {
      group.push(
        `<text x="${n(node.x)}" y="${n(node.y)}" font-size="${n(0.65 * r)}" font-weight="600" fill="${escapeXml(colours.onSecondaryContainer)}" text-anchor="middle" dominant-baseline="central">${escapeXml(initials(name))}</text>`,
      );
    }
    group.push(
      `<circle cx="${n(dot.x)}" cy="${n(dot.y)}" r="${narrow ? 6 : 8}" fill="${escapeXml(roleColor(role, colours))}" stroke="${escapeXml(colours.surface)}" stroke-width="2"/>`,
      `<rect x="${n(node.x - pillWidth / 2)}" y="${n(node.y + r + 6)}" width="${n(pillWidth)}" height="23" rx="11.5" fill="${escapeXml(colours.surface)}"/>`,
      `<text x="${n(node.x)}" y="${n(node.y + r + 17.5)}" font-size="${narrow ? 13 : 18}" font-weight="600" fill="${escapeXml(colours.onSurface)}" text-anchor="middle" dominant-baseline="central">${escapeXml(name)}</text>`,
    );
    parts.push(`<g opacity="${opaque ? 1 : 0.2}">${group.join('')}</g>`);
  });

  if (connection) {
    const source = byId.get(connection.from);
    if (source) {
      parts.push(
        `<line x1="${n(source.x)}" y1="${n(source.y)}" x2="${n(connection.point.x)}" y2="${n(connection.point.y)}" stroke="${escapeXml(colours.primary)}" stroke-width="2" stroke-dasharray="6 5"/>`,
      );
    }
  }

  return [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">`,
    defs.length > 0 ? `<defs>${defs.join('')}</defs>` : '',
    `<rect width="${width}" height="${height}" fill="${escapeXml(colours.surfaceContainerLow)}"/>`,
    `<g transform="translate(${n(camera.x)} ${n(camera.y)}) scale(${n(camera.scale)})">${parts.join('')}</g>`,
    '</svg>',
  ].join('');
}

/** Poster size in SVG units; it is rasterised at twice this size. */
export const CAST_POSTER_WIDTH = 960;
export const CAST_POSTER_HEIGHT = 940;

/**
 * The exported poster: title, summary, the map of the named cards fitted on an 800 × 640 canvas, and the
 * date, as SVG text of 960 × 940 with the photos drawn in.
 */
export function castPoster(cards: readonly Card[], colours: ColorScheme, title: string, summary: string, date: string, addRelationLabel = ''): string {
  const width = 800;
  const height = 640;
  const layout = castLayout(cards, { width, height });
  const camera = fitCamera(layout.nodes, layout.r, width, height);
  const map = castDrawing(cards, colours, { width, height, camera, photos: true, addRelationLabel })
    .replace(/^<svg [^>]*>/, `<svg x="0" y="0" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">`);
  const heading = [...title].slice(0, 42).join('');
  const ink = escapeXml(colours.onSurface);
  const muted = escapeXml(colours.onSurfaceVariant);
  return [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${CAST_POSTER_WIDTH}" height="${CAST_POSTER_HEIGHT}" viewBox="0 0 ${CAST_POSTER_WIDTH} ${CAST_POSTER_HEIGHT}">`,
    `<rect width="${CAST_POSTER_WIDTH}" height="${CAST_POSTER_HEIGHT}" fill="${escapeXml(colours.background)}"/>`,
    `<text x="48" y="65" font-size="28" font-weight="600" fill="${ink}">${escapeXml(heading)}</text>`,
    `<text x="48" y="104" font-size="17" fill="${muted}">${escapeXml(summary)}</text>`,
    `<g transform="translate(40 150) scale(1.1)">${map}</g>`,
    `<text x="48" y="906" font-size="14" fill="${muted}">${escapeXml(date)}</text>`,
    '</svg>',
  ].join('');
}
