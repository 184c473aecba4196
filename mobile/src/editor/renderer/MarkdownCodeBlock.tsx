import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { useSchemeName, useThemeColors } from '@/kit/useThemeColors';
import { codeSpanColor, highlightCode } from './highlightCode';
import { fallbackFonts } from '@/theme/fontStacks';

/** How a code block scrolls: sideways, nested, with its indicator shown. */
export const markdownCodeBlockScrollProps = { horizontal: true, nestedScrollEnabled: true, showsHorizontalScrollIndicator: true } as const;

/** A code block: one selectable text, each token in the colour of its kind, scrolling sideways. */
export function MarkdownCodeBlock({ content, language = '' }: { content: string; language?: string }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const dark = useSchemeName() === 'dark';
  const tokens = highlightCode(content.replace(/\n$/, ''), language);
  return (
    <div role="group" aria-label={t('reading.codeBlock')} data-language={language}
      style={{ overflowX: 'auto', background: colors.surfaceContainerHigh, borderRadius: 12, marginBottom: 20 }}>
      <AppText as="pre" fontRole="document" style={{ margin: 0, padding: 16, lineHeight: '24px', whiteSpace: 'pre', userSelect: 'text', fontFamily: fallbackFonts('mono'), color: colors.onSurface }}>
        <code>
          {tokens.map((token, index) => (
            <span key={index} data-token={token.kind} style={{ color: codeSpanColor(token.kind, dark) }}>{token.text}</span>
          ))}
        </code>
      </AppText>
    </div>
  );
}
