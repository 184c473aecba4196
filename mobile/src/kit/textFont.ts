import type { CSSProperties } from 'react';
import { fontStack } from '@/theme/fontStacks';
import type { DocumentTypography, TypographyFont } from '@/theme/typography';

export { fontStack };

/**
 * The family alias and weight of a text: headings take the heading family, in synthesised bold when it
 * is missing or is the body family itself.
 */
export function textFace(heading: boolean, typography: DocumentTypography): { family: string | undefined; fontWeight: 'bold' | 'normal' } {
  const headingFamily = typography.headingFontFamily;
  const synthesise = heading && (!headingFamily || headingFamily === typography.fontFamily);
  return { family: heading ? headingFamily : typography.fontFamily, fontWeight: synthesise ? 'bold' : 'normal' };
}

/** How a text picks its font: as document text, as a heading, or left to its own style. */
export type FontRole = 'document' | 'heading' | 'inherit';

const HEADING_CLASSES = ['font-heading', 'font-bold', 'font-semibold', 'font-extrabold', 'font-black', 'font-pretendardbold', 'font-scdreambold', 'font-suitebold'];
const BODY_CLASSES = ['font-body', 'font-normal', 'font-notokr', 'font-pretendard', 'font-scdream', 'font-suite', 'font-ridi', 'font-mono'];
const FAMILY_OR_WEIGHT = /^font-(heading|body|notokr|pretendard|pretendardbold|scdream|scdreambold|suite|suitebold|ridi|mono|sans|serif|thin|extralight|light|normal|medium|semibold|bold|extrabold|black)$/;

const classList = (className: string | undefined) => (className ?? '').split(/\s+/).filter(Boolean);

/** The classes without their font-family and font-weight classes (the resolved font always wins). */
export function uiFontClasses(className: string | undefined): string {
  return classList(className).filter((name) => !FAMILY_OR_WEIGHT.test(name)).join(' ');
}

/** True when document text with these classes and style is a heading (see `resolveTextFont`). */
export function uiFontHeading(className: string | undefined, style: CSSProperties | undefined, inheritedHeading: boolean): boolean {
  const classes = classList(className);
  const weight = style?.fontWeight;
  if (weight === 'bold' || (weight !== undefined && Number(weight) >= 600)) return true;
  const family = typeof style?.fontFamily === 'string' ? style.fontFamily : '';
  if (family.includes('Bold') || family.includes('700')) return true;
  if (classes.some((name) => HEADING_CLASSES.includes(name))) return true;
  return inheritedHeading && !classes.some((name) => BODY_CLASSES.includes(name));
}

/** What a text inherits from the text around it. */
export interface TextInheritance {
  document: boolean;
  heading: boolean;
}

/** The resolved font of one text. */
export interface ResolvedTextFont extends TextInheritance {
  className: string;
  style: CSSProperties;
}

/**
 * Resolves a text's font: document text is a heading by role, weight, family or class; other text
 * only by the role "heading". Headings take the heading family, synthesised bold when it is missing or
 * the body family itself; family and weight classes are dropped so the resolved font wins.
 */
export function resolveTextFont(
  props: { fontRole?: FontRole; className?: string; style?: CSSProperties },
  inherited: TextInheritance,
  typography: DocumentTypography,
): ResolvedTextFont {
  const { fontRole, className, style } = props;
  const document = fontRole === 'document' || (fontRole === undefined && inherited.document);
  if (fontRole === 'inherit') return { document, heading: inherited.heading, className: className ?? '', style: style ?? {} };
  const heading = fontRole === 'heading' || (document && uiFontHeading(className, style, inherited.heading));
  const { family, fontWeight } = textFace(heading, typography);
  const resolved: CSSProperties = { ...style, fontWeight };
  if (family) resolved.fontFamily = fontStack(family);
  else delete resolved.fontFamily;
  if (!document) {
    resolved.wordBreak = 'keep-all';
    resolved.overflowWrap = 'anywhere';
  }
  return { document, heading, className: uiFontClasses(className), style: resolved };
}

const FONT_CLASSES: Record<TypographyFont, { heading: string; body: string }> = {
  inter: { heading: 'font-heading', body: 'font-body' },
  ridi: { heading: 'font-ridi font-bold', body: 'font-ridi' },
  suite: { heading: 'font-suitebold', body: 'font-suite' },
  scdream: { heading: 'font-scdreambold', body: 'font-scdream' },
  pretendard: { heading: 'font-pretendardbold', body: 'font-pretendard' },
  noto: { heading: 'font-notokr font-bold', body: 'font-notokr' },
};
const SIZE_CLASSES = { small: 'text-xs', medium: 'text-sm', large: 'text-base' } as const;
const SIZE_CLASS = /^text-(xs|sm|base|lg|xl|[2-9]xl|\[\d+(\.\d+)?px\])$/;
const FONT_FAMILY_CLASS = /^font-(heading|body|notokr|pretendard|pretendardbold|scdream|scdreambold|suite|suitebold|ridi|mono|sans|serif)$/;

/**
 * The classes `AppText` hands on: the generic heading and body classes mapped to the chosen font, and a
 * size, a colour, a font and a 20 px line height added where the classes name none. Until the font
 * is loaded, the heading class becomes plain bold and font-family classes are dropped.
 */
export function prepareAppTextClasses(className: string | undefined, font: TypographyFont, size: keyof typeof SIZE_CLASSES, loaded: boolean): string {
  let classes = classList(className).flatMap((name) => {
    if (name === 'font-heading') return FONT_CLASSES[font].heading.split(' ');
    if (name === 'font-body') return FONT_CLASSES[font].body.split(' ');
    return [name];
  });
  if (!classes.some((name) => SIZE_CLASS.test(name))) classes.push(SIZE_CLASSES[size]);
  if (!classes.some((name) => name.startsWith('text-') && !SIZE_CLASS.test(name) && !/^text-(left|center|right|justify)$/.test(name))) classes.push('text-on-surface');
  if (!classes.some((name) => FONT_FAMILY_CLASS.test(name))) classes.push(...FONT_CLASSES[font].body.split(' '));
  if (!classes.some((name) => name.startsWith('leading-'))) classes.push('leading-5');
  if (!loaded) {
    classes = classes.flatMap((name) => (name === 'font-heading' ? ['font-bold'] : FONT_FAMILY_CLASS.test(name) ? [] : [name]));
  }
  return [...new Set(classes)].join(' ');
}
