import { useContext } from 'react';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { UIFontContext } from '@/theme/ThemeContext';
import { type PreparedParagraph, preparedReadingRuns } from './preparedText';
import { resolveReadingPresentation, useReadingAppearance } from './readingAppearance';

/** One prepared paragraph (or piece of one) in the reading presentation, with its search hits. */
export function PreparedReadingParagraph({ paragraph, search = '', caseSensitive = false, textColor }: {
  paragraph: PreparedParagraph;
  search?: string;
  caseSensitive?: boolean;
  textColor?: string;
}) {
  const colors = useThemeColors();
  const typography = useContext(UIFontContext);
  const { appearance } = useReadingAppearance();
  const presentation = resolveReadingPresentation(typography, appearance, colors.primary);
  if (paragraph.kind === 'rule') return <div role="separator" style={{ margin: '20px 0', borderBottom: `1px solid ${colors.outlineVariant}` }} />;
  const heading = paragraph.kind === 'heading';
  return (
    <AppText fontRole={heading ? 'heading' : 'document'} role={heading ? 'heading' : undefined} data-prepared-paragraph=""
      style={{ display: 'block', whiteSpace: 'pre-wrap', userSelect: 'text', marginBottom: paragraph.last === false ? 0 : 20,
        fontFamily: heading ? presentation.headingFontFamily : presentation.fontFamily,
        fontSize: heading ? presentation.fontSize + 6 : presentation.fontSize,
        lineHeight: `${heading ? presentation.lineHeight + 6 : presentation.lineHeight}px`,
        letterSpacing: presentation.letterSpacing || undefined, color: textColor ?? colors.onSurface }}>
      {preparedReadingRuns(paragraph, search, caseSensitive).map((run, index) => (run.highlighted
        ? <mark key={index} data-search-hit="" style={{ background: colors.primaryContainer, color: colors.onPrimaryContainer }}>{run.text}</mark>
        : <span key={index}>{run.text}</span>))}
    </AppText>
  );
}
