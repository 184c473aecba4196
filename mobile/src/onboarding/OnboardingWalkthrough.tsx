import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { useWindowWidth } from '@/kit/viewportSpacing';
import { useWalkthrough } from './useWalkthrough';
import { WalkthroughArtwork } from './WalkthroughArtwork';

// From this window width the illustration stands beside the text.
const SIDE_BY_SIDE_WIDTH = 900;

/** The introduction: one slide at a time with its illustration, page indicator, next, skip and begin. */
export function OnboardingWalkthrough({ onFinished }: { onFinished: () => void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const sideBySide = useWindowWidth() >= SIDE_BY_SIDE_WIDTH;
  const walkthrough = useWalkthrough(onFinished);
  const { slide, index, total, isLast, saving } = walkthrough;
  const text = (part: string) => t(`onboarding.walkthrough.slides.${slide}.${part}`);
  return (
    <section
      data-testid="onboarding-walkthrough"
      aria-roledescription="carousel"
      {...walkthrough.dragHandlers}
      style={{ flex: 1, display: 'flex', flexDirection: 'column', justifyContent: 'center', gap: 28, padding: '24px 0', touchAction: 'pan-y', userSelect: 'none' }}
    >
      <div style={{ display: 'flex', flexDirection: sideBySide ? 'row' : 'column-reverse', alignItems: 'center', gap: sideBySide ? 56 : 28 }}>
        <div style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 12 }} aria-live="polite">
          <AppText style={{ fontSize: 13, letterSpacing: 0.8, textTransform: 'uppercase', color: colors.onSurfaceVariant }}>{text('eyebrow')}</AppText>
          <AppText as="h2" fontRole="heading" style={{ margin: 0, fontSize: 30, lineHeight: '38px', color: colors.onSurface }}>{text('title')}</AppText>
          <AppText as="p" style={{ margin: 0, fontSize: 16, lineHeight: '25px', color: colors.onSurface }}>{text('description')}</AppText>
          <AppText as="p" style={{ margin: 0, fontSize: 14, lineHeight: '21px', color: colors.onSurfaceVariant }}>{text('note')}</AppText>
        </div>
        <div style={{ flex: 1, display: 'flex', justifyContent: 'center', width: '100%' }}>
          <WalkthroughArtwork slide={slide} />
        </div>
      </div>
      <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 16, flexWrap: 'wrap' }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
          <AppText data-testid="walkthrough-page" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>
            {t('onboarding.walkthrough.page', { current: index + 1, total })}
          </AppText>
          <div aria-hidden style={{ display: 'flex', gap: 6 }}>
            {Array.from({ length: total }, (_, dot) => (
              <span key={dot} style={{ width: dot === index ? 18 : 6, height: 6, borderRadius: 3, background: dot === index ? colors.primary : colors.outlineVariant, transition: 'width 200ms' }} />
            ))}
          </div>
        </div>
        <div style={{ display: 'flex', gap: 8 }}>
          {!isLast ? <Button label={t('onboarding.walkthrough.skip')} variant="ghost" disabled={saving} onPress={walkthrough.skip} /> : null}
          {isLast
            ? <Button label={t('onboarding.walkthrough.begin')} suffixIcon="arrow-right" disabled={saving} loading={saving} onPress={() => void walkthrough.finish()} />
            : <Button label={t('onboarding.walkthrough.next')} suffixIcon="arrow-right" disabled={saving} onPress={walkthrough.next} />}
        </div>
      </div>
      {walkthrough.error ? (
        <AppText as="p" role="alert" style={{ margin: 0, fontSize: 14, color: colors.error }}>{walkthrough.error}</AppText>
      ) : null}
    </section>
  );
}
