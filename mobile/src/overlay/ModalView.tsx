import { useId, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { withAlpha } from '@/theme/colors';
import { Button, IconButton } from '@/kit/Button';
import { useSchemeName, useThemeColors } from '@/kit/useThemeColors';
import { DialogStyleContext, OverlayDraftContext } from '@/kit/overlayContexts';
import { useViewportSpacing, useWindowWidth } from '@/kit/viewportSpacing';
import { DialogHeader, DiscardDraftPrompt } from './DialogHeader';
import { KeyboardAwareScrollView } from './KeyboardAwareScrollView';
import { useOverlayBackHandler } from './OverlayContext';
import type { OverlayRequest } from './overlayRequest';
import { DESKTOP_SIZE } from './responsive';
import type { OverlayDraft } from './useOverlayDraft';

/** What a dialog shows, hosted in the overlay layer or standing alone. */
export interface ModalViewProps extends Pick<OverlayRequest,
  'title' | 'header' | 'description' | 'icon' | 'destructive' | 'dismissible' | 'opaque' | 'compact' | 'wide' | 'fullScreen'> {
  visible: boolean;
  hosted: boolean;
  children?: ReactNode;
  onClose: () => void;
  closeLabel: string;
  draft: OverlayDraft;
}

/** The panel colour: `surfaceContainerHigh` in the dark scheme, `surface` in the light one. */
export function usePanelColor(): string {
  const colors = useThemeColors();
  return useSchemeName() === 'dark' ? colors.surfaceContainerHigh : colors.surface;
}

/** A dialog: backdrop, panel, header, body and the discard prompt of its unsaved-input guard. */
export function ModalView({
  visible, hosted, title, header, description, icon = 'info', destructive = false, children, onClose, dismissible = true,
  opaque = false, compact = false, wide = false, fullScreen = false, closeLabel, draft,
}: ModalViewProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const scheme = useSchemeName();
  const spacing = useViewportSpacing();
  const windowWidth = useWindowWidth();
  const panel = usePanelColor();
  const titleId = useId();
  const confirming = draft.confirming;

  const closeRequest = () => {
    if (!dismissible) return;
    draft.dismiss(onClose);
  };
  useOverlayBackHandler(hosted && visible, closeRequest);
  if (!visible) return null;

  const promptHeader = (
    <DialogHeader title={t('common.discardDraft.title')} icon="warning" destructive titleId={titleId} />
  );
  const body = (
    <OverlayDraftContext.Provider value={draft.context}>
      <DialogStyleContext.Provider value>{children}</DialogStyleContext.Provider>
    </OverlayDraftContext.Provider>
  );

  if (fullScreen) {
    return (
      <div className="overlay-fullscreen" role="dialog" aria-modal="true" aria-labelledby={titleId} style={{ background: colors.background }}>
        <div style={{ display: confirming ? 'none' : 'contents' }}>{body}</div>
        {confirming ? (
          <div className="overlay-backdrop" style={{ background: withAlpha(colors.scrim, 0x80), padding: spacing.pagePadding }}>
            <div className="overlay-card" style={{ maxWidth: 384, borderColor: colors.outlineVariant, background: panel }}>
              {promptHeader}
              <DiscardDraftPrompt onKeep={draft.keep} onDiscard={draft.discard} />
            </div>
          </div>
        ) : null}
      </div>
    );
  }

  const narrow = compact || confirming;
  const large = windowWidth >= DESKTOP_SIZE;
  let background = panel;
  let shadow: string | undefined;
  if (!opaque && scheme === 'light') {
    if (compact) {
      background = withAlpha(panel, large ? 0xe0 : 0xf0);
      shadow = '0 16px 32px rgba(0, 0, 0, 0.12)';
    } else if (large) {
      shadow = '0 16px 32px rgba(0, 0, 0, 0.14)';
    } else {
      background = withAlpha(panel, 0xf2);
    }
  } else if (!opaque && !compact && large) {
    shadow = '0 16px 32px rgba(0, 0, 0, 0.14)';
  }

  return (
    <div className="overlay-backdrop" style={{ background: withAlpha(colors.scrim, compact ? 0x40 : 0x80), padding: spacing.pagePadding }}>
      <button
        type="button"
        className="overlay-backdrop-press"
        aria-label={closeLabel}
        tabIndex={-1}
        onClick={() => { if (dismissible) closeRequest(); }}
      />
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="overlay-panel"
        style={{
          maxWidth: narrow ? 384 : wide ? 768 : 512, borderColor: colors.outlineVariant, padding: spacing.pagePadding,
          background, boxShadow: shadow,
        }}
      >
        <KeyboardAwareScrollView style={{ padding: 4 }}>
          {header && !confirming ? header : (
            <DialogHeader
              title={confirming ? t('common.discardDraft.title') : title}
              description={confirming ? undefined : description}
              icon={confirming ? 'warning' : icon}
              destructive={destructive || confirming}
              titleId={titleId}
            />
          )}
          {dismissible && !compact ? (
            <IconButton className="overlay-close" icon="close" accessibilityLabel={closeLabel} onPress={closeRequest} />
          ) : null}
          {children !== undefined && children !== null ? (
            <div style={{ marginTop: spacing.sectionGap, display: confirming ? 'none' : undefined }}>{body}</div>
          ) : null}
          {confirming ? (
            <div style={{ marginTop: 20 }}><DiscardDraftPrompt onKeep={draft.keep} onDiscard={draft.discard} /></div>
          ) : null}
          {compact && dismissible && (children === undefined || children === null) && !confirming ? (
            <div style={{ marginTop: 24 }}>
              <Button label={closeLabel} variant="secondary" shape="pill" fullWidth onPress={closeRequest} />
            </div>
          ) : null}
        </KeyboardAwareScrollView>
      </div>
    </div>
  );
}
