import { useContext, type CSSProperties, type ReactNode } from 'react';
import { annotationIdFromUrl } from '@/editor/markdown/annotations';
import { highlightBackground } from '@/editor/markdown/highlightColors';
import { safeMarkdownUrl } from '@/editor/markdown/sanitize';
import { AppText } from '@/kit/AppText';
import { useSchemeName, useThemeColors } from '@/kit/useThemeColors';
import { UIFontContext } from '@/theme/ThemeContext';
import { type PreparedParagraph, type PreparedRun, preparedReadingRuns } from './preparedText';
import { ReadingImage } from './ReadingImage';
import { ReadingLink } from './ReadingLink';
import { resolveReadingPresentation, useReadingAppearance } from './readingAppearance';
import { fallbackFonts, optionalFontStack } from '@/theme/fontStacks';

type Colors = ReturnType<typeof useThemeColors>;

/** One run with its styles, outermost first: link, colour, highlight or search hit, then the type styles. */
function runElement(run: PreparedRun, key: number, colors: Colors, dark: boolean, headingFamily: string | undefined, onAnnotationPress?: (id: string) => void): ReactNode {
  let node: ReactNode = run.text;
  if (run.code) node = <code style={{ background: colors.surfaceContainerHigh, fontFamily: fallbackFonts('mono'), borderRadius: 4, padding: '0 2px' }}>{node}</code>;
  if (run.bold) node = <strong style={{ fontFamily: optionalFontStack(headingFamily) }}>{node}</strong>;
  if (run.italic) node = <em>{node}</em>;
  if (run.strike) node = <s>{node}</s>;
  // A search hit stands out on its own: the run's colour and highlight give way to it.
  if (run.highlighted) {
    node = <mark data-search-hit="" style={{ background: colors.primaryContainer, color: colors.onPrimaryContainer }}>{node}</mark>;
  } else {
    if (run.highlight !== undefined) node = <mark style={{ background: highlightBackground(run.highlight, dark), color: 'inherit' }}>{node}</mark>;
    if (run.color !== undefined && /^#[0-9a-f]{6}$/i.test(run.color)) node = <span style={{ color: run.color }}>{node}</span>;
  }
  // Only a safe address or a note makes a link here; anything else reads as text.
  if (run.href !== undefined && (annotationIdFromUrl(run.href) !== undefined || safeMarkdownUrl(run.href) !== undefined)) {
    return <ReadingLink key={key} href={run.href} onAnnotationPress={onAnnotationPress}>{node}</ReadingLink>;
  }
  return <span key={key}>{node}</span>;
}

/** One prepared paragraph (or piece of one) in the reading presentation, with its styles and search hits. */
export function PreparedReadingParagraph({ paragraph, search = '', caseSensitive = false, textColor, onAnnotationPress }: {
  paragraph: PreparedParagraph;
  search?: string;
  caseSensitive?: boolean;
  textColor?: string;
  onAnnotationPress?(id: string): void;
}) {
  const colors = useThemeColors();
  const dark = useSchemeName() === 'dark';
  const typography = useContext(UIFontContext);
  const { appearance } = useReadingAppearance();
  const presentation = resolveReadingPresentation(typography, appearance, colors.primary);
  if (paragraph.kind === 'rule') return <div role="separator" style={{ margin: '20px 0', borderBottom: `1px solid ${colors.outlineVariant}` }} />;
  if (paragraph.kind === 'image') {
    const image = paragraph.image;
    return image === undefined ? null : <ReadingImage src={image.src} alt={image.alt} title={image.caption} />;
  }
  const heading = paragraph.kind === 'heading';
  const margin = paragraph.last === false ? 0 : 20;
  const style: CSSProperties = {
    display: 'block', whiteSpace: 'pre-wrap', userSelect: 'text', margin: 0,
    fontFamily: optionalFontStack(heading ? presentation.headingFontFamily : presentation.fontFamily),
    fontSize: heading ? presentation.fontSize + 6 : presentation.fontSize,
    lineHeight: `${heading ? presentation.lineHeight + 6 : presentation.lineHeight}px`,
    letterSpacing: presentation.letterSpacing || undefined, color: textColor ?? colors.onSurface,
  };
  const runs = preparedReadingRuns(paragraph, search, caseSensitive)
    .map((run, index) => runElement(run, index, colors, dark, presentation.headingFontFamily, onAnnotationPress));
  if (heading) {
    return (
      <AppText fontRole="heading" role="heading" aria-level={paragraph.level ?? 1} data-prepared-paragraph=""
        style={{ ...style, marginTop: paragraph.continuation ? 0 : 12, marginBottom: margin }}>{runs}</AppText>
    );
  }
  const text = <AppText fontRole="document" data-prepared-paragraph="" style={{ ...style, marginBottom: paragraph.kind === 'paragraph' ? margin : 0 }}>{runs}</AppText>;
  if (paragraph.kind === 'quote') {
    return (
      <blockquote style={{ margin: `0 0 ${margin}px`, borderTopRightRadius: 12, borderBottomRightRadius: 12, borderLeft: `2px solid ${colors.outline}`,
        background: colors.surfaceContainerLow, padding: `${paragraph.continuation ? 0 : 16}px 16px ${margin === 0 ? 0 : 16}px` }}>{text}</blockquote>
    );
  }
  if (paragraph.kind === 'list') {
    return (
      <div role="listitem" style={{ display: 'flex', gap: 12, paddingLeft: 8, marginBottom: margin }}>
        <AppText fontRole="document" aria-hidden style={{ ...style, flex: 'none', minWidth: 16 }}>{paragraph.continuation ? '' : paragraph.marker ?? ''}</AppText>
        <div style={{ flex: 1, minWidth: 0 }}>{text}</div>
      </div>
    );
  }
  return text;
}
