import { createContext, useContext, type CSSProperties, type ElementType, type HTMLAttributes, type ReactNode } from 'react';
import { DEFAULT_TYPOGRAPHY } from '@/theme/typography';
import { UIFontContext, useOptionalTheme } from '@/theme/ThemeContext';
import { prepareAppTextClasses, resolveTextFont, type FontRole, type TextInheritance } from './textFont';

/** Whether the surrounding text is document text and whether it is a heading. */
export const TextInheritanceContext = createContext<TextInheritance>({ document: false, heading: false });

/** Props of `AppTextBase` and `AppText`. */
export interface AppTextProps extends Omit<HTMLAttributes<HTMLElement>, 'style'> {
  className?: string;
  style?: CSSProperties;
  fontRole?: FontRole;
  /** The element to draw (default span). */
  as?: ElementType;
  children?: ReactNode;
}

/** A text in the resolved typography; its children inherit whether it is document text and a heading. */
export function AppTextBase({ className, style, fontRole, as: Element = 'span', children, ...rest }: AppTextProps) {
  const inherited = useContext(TextInheritanceContext);
  const typography = useContext(UIFontContext);
  const resolved = resolveTextFont({ fontRole, className, style }, inherited, typography);
  return (
    <TextInheritanceContext.Provider value={{ document: resolved.document, heading: resolved.heading }}>
      <Element {...rest} className={resolved.className || undefined} style={resolved.style}>{children}</Element>
    </TextInheritanceContext.Provider>
  );
}

/** `AppTextBase` with the chosen font's classes and a default size, colour and line height. */
export function AppText({ className, ...rest }: AppTextProps) {
  const current = useOptionalTheme();
  const typography = current?.typography ?? DEFAULT_TYPOGRAPHY;
  const prepared = prepareAppTextClasses(className, typography.font, typography.size, current?.fontsLoaded ?? false);
  return <AppTextBase className={prepared} {...rest} />;
}
