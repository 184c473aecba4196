export { AppText, AppTextBase, TextInheritanceContext } from './AppText';
export type { AppTextProps } from './AppText';
export { prepareAppTextClasses, resolveTextFont, uiFontClasses, uiFontHeading } from './textFont';
export type { FontRole } from './textFont';
export { Icon } from './Icon';
export { iconRegistry, isIconName } from './iconRegistry';
export type { IconName } from './iconRegistry';
export { Button, buttonClasses, IconButton, resolveButtonIcons } from './Button';
export type { ButtonProps, ButtonSize, ButtonVariant, IconButtonProps } from './Button';
export { TextField } from './TextField';
export { AppTextInput } from './AppTextInput';
export { EditScopeContext, EditScopeProvider, useEditScope } from './EditScopeProvider';
export { createEditScope } from './editScope';
export type { EditCapture, EditScope, EditTarget } from './editScope';
export { Toggle } from './Toggle';
export { SegmentedControl } from './SegmentedControl';
export { SettingsRow } from './SettingsRow';
export { Tooltip } from './Tooltip';
export { Card, Divider } from './Card';
export { SwipeAction, swipeCompletes, swipeMaxDistance } from './SwipeAction';
export { DetailHeader, HeaderBackdrop, ScreenFooter, ScreenHeader } from './headers';
export { ScreenState, StateNotice } from './StateNotice';
export { LoadingAnimation, TavrinLoading } from './TavrinLoading';
export { whitenAnimation } from './loadingAnimation';
export {
  resolveBookshelfColumns, resolveDesktopBookshelfColumns, resolveViewportSpacing, useViewportSpacing,
} from './viewportSpacing';
export type { ViewportSpacing } from './viewportSpacing';
export {
  BottomSheet, CoachmarkScrollView, Modal, OverlayHost, ResponsiveDialog,
} from '@/overlay';
export { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
export { FloatingTabInsetProvider, useFloatingTabInset } from './floatingTabInset';
export type { FloatingTabInset } from './floatingTabInset';
