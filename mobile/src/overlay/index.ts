export type { OverlayAction, OverlayEntry, OverlayRequest } from './overlayRequest';
export { overlayQueue } from './overlayQueue';
export type { OverlayQueueAction } from './overlayQueue';
export {
  DESKTOP_SIZE, MAX_CONTENT_WIDTH, MAX_READING_WIDTH, navigationWidth, overlayDuration, RESPONSIVE_BREAKPOINTS, resolveGridColumns,
  resolveLayoutMode, resolveOrientation, resolveResponsiveMetrics, shouldShowInlineAI,
} from './responsive';
export type { LayoutMode, ResponsiveMetrics } from './responsive';
export { beginGlobalLoading, useGlobalLoading, useHasGlobalLoading } from '@/kit/globalLoading';
export { FOREGROUND_EVENT, LifecycleProvider, useLifecycle } from '@/lifecycle/Lifecycle';
export type { LifecycleValue } from '@/lifecycle/Lifecycle';
export { OverlayBackHandlerContext, useOverlay, useOverlayActions, useOverlayBackHandler } from './OverlayContext';
export type { OverlayActions, OverlayApi } from './OverlayContext';
export { DialogStyleContext, KeyboardInputContext, OverlayDraftContext } from '@/kit/overlayContexts';
export type { OverlayDraftContextValue } from '@/kit/overlayContexts';
export { useOverlayDraft } from './useOverlayDraft';
export type { OverlayDraft } from './useOverlayDraft';
export { OverlayProvider, OverlayViewport } from './OverlayProvider';
export { BottomSheet, FullScreenOverlay, Modal, OverlayHost, OverlayPortal, OverlaySurface, ResponsiveDialog } from './Modal';
export { BackdropBlur, BackdropBlurTarget } from '@/kit/BackdropBlur';
export type { BottomSheetProps, FullScreenOverlayProps, ModalProps } from './Modal';
export { DialogHeader, DiscardDraftPrompt } from './DialogHeader';
export { CoachmarkScrollView, KeyboardAwareScrollView, useKeyboardViewport } from './KeyboardAwareScrollView';
export { coachmarkRevealOffset, keyboardScrollOffset } from './scrollIntoView';
export { sheetReleaseCloses } from './SheetView';
