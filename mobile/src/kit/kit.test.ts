import { describe, expect, it } from 'vitest';
import { resolveDocumentTypography, DEFAULT_TYPOGRAPHY } from '@/theme/typography';
import { resolveButtonIcons } from './Button';
import { whitenAnimation } from './loadingAnimation';
import { swipeCompletes, swipeMaxDistance } from './SwipeAction';
import { fontStack, prepareAppTextClasses, resolveTextFont } from './textFont';
import { resolveBookshelfColumns, resolveDesktopBookshelfColumns, resolveViewportSpacing } from './viewportSpacing';
import animation from './tavrinLoading.json';

const inter = resolveDocumentTypography(DEFAULT_TYPOGRAPHY, true);
const noto = resolveDocumentTypography({ ...DEFAULT_TYPOGRAPHY, font: 'noto' }, true);
const outside = { document: false, heading: false };
const inDocument = { document: true, heading: false };

describe('viewport spacing and bookshelf columns', () => {
  it('scales with the viewport height', () => {
    expect(resolveViewportSpacing(700)).toEqual({
      scale: 0.875, short: false, pagePadding: 21, sectionGap: 21, headerHeight: 56, navigationItemHeight: 49, bookCoverMaxWidth: 210,
    });
    expect(resolveViewportSpacing(500)).toMatchObject({ scale: 0.65, short: true, headerHeight: 48, navigationItemHeight: 44, bookCoverMaxWidth: 150 });
    expect(resolveViewportSpacing(1200).scale).toBe(1);
  });

  it.each([
    [700, false, 3], [700, true, 4], [300, false, 2], [300, true, 2], [2000, false, 4],
  ])('at %i px (compact %s) shows %i columns', (width, compact, columns) => {
    expect(resolveBookshelfColumns(width, compact)).toBe(columns);
    expect(resolveDesktopBookshelfColumns(width, compact)).toBe(columns + 1);
  });
});

describe('text fonts', () => {
  it.each([
    ['a document heading with one family is synthesised bold', { fontRole: 'heading' as const }, inDocument, noto, 'NotoSansKR_400Regular', 'bold'],
    ['a document heading with a heading family is not', { fontRole: 'heading' as const }, inDocument, inter, 'Inter_700Bold', 'normal'],
    ['bold classes outside document text do nothing', { className: 'font-bold font-heading' }, outside, inter, 'Inter_400Regular', 'normal'],
    ['the heading role works outside document text', { fontRole: 'heading' as const, className: 'font-bold' }, outside, inter, 'Inter_700Bold', 'normal'],
    ['a bold span in a document takes the heading family', { style: { fontWeight: 700 } }, inDocument, inter, 'Inter_700Bold', 'normal'],
    ['a bold span with one family is synthesised', { style: { fontWeight: 'bold' as const } }, inDocument, noto, 'NotoSansKR_400Regular', 'bold'],
    ['inside a heading a body class stays body', { className: 'font-body' }, { document: true, heading: true }, inter, 'Inter_400Regular', 'normal'],
    ['inside a heading other text is heading', {}, { document: true, heading: true }, inter, 'Inter_700Bold', 'normal'],
  ])('%s', (_name, props, inherited, typography, family, weight) => {
    const resolved = resolveTextFont(props, inherited, typography);
    expect([resolved.style.fontFamily, resolved.style.fontWeight]).toEqual([fontStack(family), weight]);
    expect(resolved.className).not.toMatch(/font-(bold|heading|body)/);
  });

  it('leaves families to the platform until the font is loaded, and keeps words whole outside documents', () => {
    const resolved = resolveTextFont({ fontRole: 'heading' }, outside, resolveDocumentTypography(DEFAULT_TYPOGRAPHY, false));
    expect(resolved.style).toEqual({ fontWeight: 'bold', wordBreak: 'keep-all', overflowWrap: 'anywhere' });
    expect(resolveTextFont({ fontRole: 'inherit', style: { fontWeight: 300 } }, outside, inter).style).toEqual({ fontWeight: 300 });
  });

  it('prepares the classes of the chosen font', () => {
    expect(prepareAppTextClasses('font-heading text-lg', 'ridi', 'medium', true)).toBe('font-ridi font-bold text-lg text-on-surface leading-5');
    expect(prepareAppTextClasses('text-primary', 'suite', 'large', true)).toBe('text-primary text-base font-suite leading-5');
    expect(prepareAppTextClasses('font-heading', 'inter', 'small', false)).toBe('font-bold text-xs text-on-surface leading-5');
  });
});

describe('controls', () => {
  it.each([
    [0.8, 0, true], [0.5, 720, true], [0.5, 719, false], [0.4, 2000, false], [0.78, 0, true],
  ])('a swipe released at %f moving %i px/s completes: %s', (fraction, speed, completes) => {
    expect(swipeCompletes(fraction, speed)).toBe(completes);
  });

  it('computes the knob travel and places button icons', () => {
    expect(swipeMaxDistance(400)).toBe(328);
    expect(resolveButtonIcons({ icon: 'plus' })).toEqual({ prefix: 'plus', suffix: undefined });
    expect(resolveButtonIcons({ icon: 'plus', iconPosition: 'end', prefixIcon: 'check' })).toEqual({ prefix: 'check', suffix: 'plus' });
  });

  it('draws the loading animation white in the dark scheme', () => {
    const dark = JSON.stringify(whitenAnimation(animation as Record<string, unknown>));
    expect(dark).not.toContain('0.086');
    expect(dark.match(/"k":\[1,1,1,1\]/g)?.length).toBe(3);
    expect(animation).toMatchObject({ w: 700, h: 700, fr: 100, ip: 0, op: 592 });
  });
});
