import type { CSSProperties, ReactNode, UIEvent } from 'react';
import { useThemeColors } from '@/kit/useThemeColors';
import { KeyboardAwareScrollView } from '@/overlay/KeyboardAwareScrollView';
import { useResponsiveLayout } from './responsiveLayout';
import { useScreenInsets, type ScreenInsets } from './screenInsets';

/** A window edge whose screen inset a frame keeps clear. */
export type ScreenEdge = keyof ScreenInsets;

const DEFAULT_EDGES: readonly ScreenEdge[] = ['top', 'bottom'];

// Every frame fills what it is given and may shrink to nothing, so nested scroll areas get a bounded height.
const filling: CSSProperties = { display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0, minHeight: 0, boxSizing: 'border-box' };

function insetPadding(insets: ScreenInsets, edges: readonly ScreenEdge[]): CSSProperties {
  const pad = (edge: ScreenEdge) => (edges.includes(edge) ? insets[edge] : 0);
  return { paddingTop: pad('top'), paddingRight: pad('right'), paddingBottom: pad('bottom'), paddingLeft: pad('left') };
}

const joinClasses = (...names: (string | undefined)[]) => names.filter(Boolean).join(' ');

/** Props shared by `Screen` and `ScrollScreen`. */
export interface ScreenProps {
  /** Edges whose screen inset is kept clear; top and bottom by default. */
  edges?: readonly ScreenEdge[];
  /** Centres the content at most `maxContentWidth` wide; on by default. */
  constrainWidth?: boolean;
  className?: string;
  style?: CSSProperties;
  /** Style of the content column inside the frame. */
  contentStyle?: CSSProperties;
  testId?: string;
  children?: ReactNode;
}

function ScreenContent({ constrainWidth, style, children }: { constrainWidth: boolean; style?: CSSProperties; children?: ReactNode }) {
  const { maxContentWidth } = useResponsiveLayout();
  const width: CSSProperties = constrainWidth ? { width: '100%', maxWidth: maxContentWidth, marginLeft: 'auto', marginRight: 'auto' } : {};
  return <div className="screen-content" style={{ ...filling, ...width, ...style }}>{children}</div>;
}

/** A screen frame on the current scheme's background, its content centred and width-limited unless told otherwise. */
export function Screen({ edges = DEFAULT_EDGES, constrainWidth = true, className, style, contentStyle, testId, children }: ScreenProps) {
  const colors = useThemeColors();
  const insets = useScreenInsets();
  return (
    <div className={joinClasses('screen', className)} data-testid={testId}
      style={{ ...filling, background: colors.background, ...insetPadding(insets, edges), ...style }}>
      <ScreenContent constrainWidth={constrainWidth} style={contentStyle}>{children}</ScreenContent>
    </div>
  );
}

/** Props of `ScrollScreen`. */
export interface ScrollScreenProps extends ScreenProps {
  /** Called with the scroll offset whenever the screen's scroll area scrolls. */
  onScroll?: (y: number) => void;
}

/**
 * `Screen` around a keyboard-aware scroll view: the scroll area spans the frame's width (its scroll bar stays at the
 * window's edge) and its content is the constrained column.
 */
export function ScrollScreen({ edges = DEFAULT_EDGES, constrainWidth = true, className, style, contentStyle, testId, onScroll, children }: ScrollScreenProps) {
  const colors = useThemeColors();
  const insets = useScreenInsets();
  // Scroll events do not bubble; the capture phase still passes through this frame.
  const reportScroll = onScroll
    ? (event: UIEvent<HTMLDivElement>) => {
      // Only this frame's own scroll area (its direct child), not scroll areas nested in the content.
      const target = event.target as HTMLElement;
      if (target.parentElement === event.currentTarget) onScroll(target.scrollTop);
    }
    : undefined;
  return (
    <div className={joinClasses('screen', className)} data-testid={testId} onScrollCapture={reportScroll}
      style={{ ...filling, background: colors.background, ...insetPadding(insets, edges), ...style }}>
      <KeyboardAwareScrollView className="screen-scroll" style={{ flex: 1, minHeight: 0 }}>
        <ScreenContent constrainWidth={constrainWidth} style={{ flex: 'none', minHeight: '100%', ...contentStyle }}>{children}</ScreenContent>
      </KeyboardAwareScrollView>
    </div>
  );
}

/** The frame of an editor: the whole space on the scheme's background; its header and footer keep the insets. */
export function EditorScreen({ className, style, testId, children }: Pick<ScreenProps, 'className' | 'style' | 'testId' | 'children'>) {
  const colors = useThemeColors();
  return (
    <div className={joinClasses('editor-screen', className)} data-testid={testId} style={{ ...filling, background: colors.background, ...style }}>
      {children}
    </div>
  );
}

/** Props of `EditorHeader` and `EditorFooter`. */
export interface EditorBarProps {
  /** Space added to the screen inset; 24 by default. */
  spacing?: number;
  className?: string;
  style?: CSSProperties;
  children?: ReactNode;
}

/** The top of an editor: padded by the top screen inset plus `spacing`. */
export function EditorHeader({ spacing = 24, className, style, children }: EditorBarProps) {
  const { top } = useScreenInsets();
  return <div className={joinClasses('editor-header', className)} style={{ flexShrink: 0, paddingTop: top + spacing, ...style }}>{children}</div>;
}

/** The foot of an editor: padded by the bottom screen inset plus `spacing`. */
export function EditorFooter({ spacing = 24, className, style, children }: EditorBarProps) {
  const { bottom } = useScreenInsets();
  return <div className={joinClasses('editor-footer', className)} style={{ flexShrink: 0, paddingBottom: bottom + spacing, ...style }}>{children}</div>;
}
