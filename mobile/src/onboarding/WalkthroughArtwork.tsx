import type { CSSProperties, ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import type { WalkthroughSlide } from './useWalkthrough';
import { WALKTHROUGH_SLIDES } from './useWalkthrough';

const artwork = (slide: WalkthroughSlide, part: string) => `onboarding.walkthrough.artwork.${slide}.${part}`;

function Line({ children, style }: { children: ReactNode; style?: CSSProperties }) {
  const colors = useThemeColors();
  return <AppText as="p" style={{ margin: 0, fontSize: 14, lineHeight: '21px', color: colors.onSurface, ...style }}>{children}</AppText>;
}

function Label({ children }: { children: ReactNode }) {
  const colors = useThemeColors();
  return <AppText style={{ fontSize: 11, lineHeight: '16px', letterSpacing: 0.6, textTransform: 'uppercase', color: colors.onSurfaceVariant }}>{children}</AppText>;
}

function Writing() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <>
      <AppText as="p" fontRole="heading" style={{ margin: 0, fontSize: 17, color: colors.onSurface }}>{t(artwork('writing', 'title'))}</AppText>
      <Line>{t(artwork('writing', 'body'))}</Line>
      <Line style={{ color: colors.onSurfaceVariant }}>{t(artwork('writing', 'status'))}</Line>
    </>
  );
}

function Revisions() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <>
      <Label>{t(artwork('revisions', 'before'))}</Label>
      <Line style={{ textDecoration: 'line-through', color: colors.onSurfaceVariant }}>{t(artwork('revisions', 'beforeText'))}</Line>
      <Label>{t(artwork('revisions', 'after'))}</Label>
      <Line>{t(artwork('revisions', 'afterText'))}</Line>
    </>
  );
}

function Assistant() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const bubble: CSSProperties = { borderRadius: 14, padding: '8px 12px' };
  return (
    <>
      <div style={{ ...bubble, alignSelf: 'flex-end', background: colors.primary }}>
        <Line style={{ color: colors.onPrimary }}>{t(artwork('ai', 'request'))}</Line>
      </div>
      <div style={{ ...bubble, alignSelf: 'flex-start', background: colors.surfaceContainerHigh }}>
        <Line>{t(artwork('ai', 'answer'))}</Line>
      </div>
    </>
  );
}

function Storage() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const choice = (icon: string, text: string) => (
    <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '8px 10px', borderRadius: 12, background: colors.surfaceContainer }}>
      <Icon name={icon} size={20} />
      <Line>{text}</Line>
    </div>
  );
  return (
    <>
      {choice('macos', t(artwork('cloud', 'device')))}
      {choice('cloud', t(artwork('cloud', 'cloud')))}
      {choice('download', t(artwork('cloud', 'export')))}
    </>
  );
}

const DRAWINGS: Record<WalkthroughSlide, () => ReactNode> = { writing: Writing, revisions: Revisions, ai: Assistant, cloud: Storage };

/** The illustration of one slide: a card tilted by 1.5 degrees, alternating left and right, showing what the slide tells. */
export function WalkthroughArtwork({ slide }: { slide: WalkthroughSlide }) {
  const colors = useThemeColors();
  const tilt = WALKTHROUGH_SLIDES.indexOf(slide) % 2 === 0 ? -1.5 : 1.5;
  const Drawing = DRAWINGS[slide];
  return (
    <div aria-hidden data-testid={`walkthrough-artwork-${slide}`} style={{
      transform: `rotate(${tilt}deg)`, width: '100%', maxWidth: 380, boxSizing: 'border-box', padding: 20, borderRadius: 20,
      border: `1px solid ${colors.outlineVariant}`, background: colors.surface, boxShadow: '0 18px 40px rgba(0, 0, 0, 0.10)',
      display: 'flex', flexDirection: 'column', gap: 10,
    }}>
      <Drawing />
    </div>
  );
}
