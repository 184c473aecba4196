import { useCallback, useContext, useLayoutEffect, useRef, type CSSProperties, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useWindowWidth } from '@/kit/viewportSpacing';
import { ModalView } from './ModalView';
import { OverlayActionsContext, useOverlayActions } from './OverlayContext';
import type { OverlayRequest } from './overlayRequest';
import { DESKTOP_SIZE } from './responsive';
import { SheetView } from './SheetView';
import { useEscapeKey } from './useEscapeKey';
import { useOverlayDraft } from './useOverlayDraft';

/** Shows its request in the overlay queue while mounted, and updates the entry when the request changes. */
export function OverlayPortal({ request }: { request: OverlayRequest }) {
  const actions = useOverlayActions();
  const id = useRef<number | null>(null);
  const first = useRef(request);
  useLayoutEffect(() => {
    id.current = actions.show(first.current);
    return () => {
      if (id.current !== null) actions.hide(id.current, true);
      id.current = null;
    };
  }, [actions]);
  useLayoutEffect(() => {
    if (id.current !== null && request !== first.current) actions.update(id.current, request);
  }, [actions, request]);
  return null;
}

/** Props of `Modal`: the dialog fields of a request, with its visibility and close. */
export interface ModalProps extends Pick<OverlayRequest,
  'title' | 'header' | 'description' | 'icon' | 'destructive' | 'dismissible' | 'hasUnsavedChanges' | 'trackInputDraft' | 'opaque'
  | 'animationType' | 'compact' | 'wide' | 'closeLabel' | 'fullScreen'> {
  visible: boolean;
  children?: ReactNode;
  onClose: () => void;
}

/** A dialog: queued as an interrupt while visible, or drawn in its own layer without an overlay provider. */
export function Modal(props: ModalProps) {
  const { t } = useTranslation();
  const provider = useContext(OverlayActionsContext);
  const {
    visible, title, header, description, icon = 'info', destructive = false, children, onClose, dismissible = true,
    hasUnsavedChanges = false, trackInputDraft = true, opaque = false, animationType = 'fade', compact = false, wide = false,
    closeLabel = t('appMessages.message095'), fullScreen = false,
  } = props;
  if (!provider) return <StandaloneModal {...props} closeLabel={closeLabel} />;
  if (!visible) return null;
  return (
    <OverlayPortal
      request={{
        kind: 'modal', title, header, description, icon, destructive, content: children, dismissible, hasUnsavedChanges, trackInputDraft,
        opaque, animationType, compact, wide, closeLabel, fullScreen, priority: 'interrupt', controlled: true, onDismiss: onClose,
      }}
    />
  );
}

function StandaloneModal(props: ModalProps & { closeLabel: string }) {
  const draft = useOverlayDraft(props.visible, props.onClose, props.hasUnsavedChanges ?? false, props.trackInputDraft ?? true);
  const { visible, dismissible = true } = props;
  const close = useRef(() => {});
  close.current = () => {
    if (!dismissible) return;
    draft.dismiss(props.onClose);
  };
  const onEscape = useCallback(() => close.current(), []);
  useEscapeKey(visible, onEscape);
  if (!visible) return null;
  return (
    <div className="overlay-layer">
      <ModalView {...props} hosted={false} draft={draft} />
    </div>
  );
}

/** Props of `BottomSheet`. */
export interface BottomSheetProps {
  visible: boolean;
  title?: string;
  header?: ReactNode;
  wide?: boolean;
  description?: string;
  children?: ReactNode;
  onClose: () => void;
  dismissible?: boolean;
  hasUnsavedChanges?: boolean;
  translucent?: boolean;
  closeLabel?: string;
}

/** A sheet from the bottom on narrow windows (a dialog from 1024 px), queued as an interrupt while visible. */
export function BottomSheet(props: BottomSheetProps) {
  const { t } = useTranslation();
  const provider = useContext(OverlayActionsContext);
  const { visible, title, header, wide = false, description, children, onClose, dismissible = true, hasUnsavedChanges = false, translucent = false } = props;
  const closeLabel = props.closeLabel ?? t('appMessages.message095');
  if (!provider) return <StandaloneSheet {...props} closeLabel={closeLabel} />;
  if (!visible) return null;
  return (
    <OverlayPortal
      request={{
        kind: 'bottom-sheet', title, header, wide, description, content: children, dismissible, hasUnsavedChanges, translucent, closeLabel,
        priority: 'interrupt', controlled: true, onDismiss: onClose,
      }}
    />
  );
}

function StandaloneSheet(props: BottomSheetProps & { closeLabel: string }) {
  const draft = useOverlayDraft(props.visible, props.onClose, props.hasUnsavedChanges ?? false);
  if (!props.visible) return null;
  return <div className="overlay-layer"><SheetView {...props} hosted={false} draft={draft} /></div>;
}

/** A `Modal` from `DESKTOP_SIZE` wide, else a `BottomSheet` with the same visibility, title and close. */
export function ResponsiveDialog(props: ModalProps) {
  const width = useWindowWidth();
  if (width >= DESKTOP_SIZE) return <Modal {...props} />;
  const { visible, title, onClose, dismissible, hasUnsavedChanges, description, children, closeLabel } = props;
  return (
    <BottomSheet visible={visible} title={title} onClose={onClose} dismissible={dismissible} hasUnsavedChanges={hasUnsavedChanges} description={description} closeLabel={closeLabel}>
      {children}
    </BottomSheet>
  );
}

/** Props of `FullScreenOverlay` and `OverlayHost`. */
export interface FullScreenOverlayProps {
  visible: boolean;
  children?: ReactNode;
  onClose: () => void;
  dismissible?: boolean;
}

/** A full-screen overlay queued as an interrupt while visible. */
export function FullScreenOverlay({ visible, children, onClose, dismissible = true }: FullScreenOverlayProps) {
  return <Modal visible={visible} title="" onClose={onClose} dismissible={dismissible} fullScreen>{children}</Modal>;
}

/** The same as `FullScreenOverlay`. */
export const OverlayHost = FullScreenOverlay;

/** Props of `OverlaySurface`. */
export interface OverlaySurfaceProps {
  hosted?: boolean;
  providerHost?: boolean;
  visible: boolean;
  onRequestClose: () => void;
  children?: ReactNode;
  style?: CSSProperties;
}

/** A full-size container when hosted; otherwise a full-screen dismissible overlay of its own. */
export function OverlaySurface({ hosted = false, providerHost = false, visible, onRequestClose, children, style }: OverlaySurfaceProps) {
  if (hosted) return <div style={{ position: 'absolute', inset: 0, ...style }}>{children}</div>;
  if (providerHost) return visible ? <div className="overlay-layer" style={style}>{children}</div> : null;
  return <FullScreenOverlay visible={visible} onClose={onRequestClose}>{children}</FullScreenOverlay>;
}
