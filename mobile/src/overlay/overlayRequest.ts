import type { ReactNode } from 'react';

/** A button at the foot of a queued dialog. */
export interface OverlayAction {
  label: string;
  variant?: 'primary' | 'secondary' | 'danger' | 'ghost';
  disabled?: boolean;
  /** May be asynchronous; the dialog closes once it settles, and stays open when it fails. */
  onPress?: () => void | Promise<void>;
}

/** What a screen asks the overlay queue to show. */
export interface OverlayRequest {
  kind?: 'modal' | 'bottom-sheet';
  title?: string;
  /** Replaces the title block. */
  header?: ReactNode;
  /** An icon name of the kit's registry. */
  icon?: string;
  destructive?: boolean;
  description?: string;
  content?: ReactNode;
  actions?: OverlayAction[];
  dismissible?: boolean;
  hasUnsavedChanges?: boolean;
  trackInputDraft?: boolean;
  opaque?: boolean;
  animationType?: 'fade' | 'none';
  compact?: boolean;
  wide?: boolean;
  fullScreen?: boolean;
  translucent?: boolean;
  closeLabel?: string;
  priority?: 'notice' | 'interrupt';
  /** The requester closes the overlay itself: dismissal only calls onDismiss. */
  controlled?: boolean;
  onDismiss?: () => void;
}

/** A request in the queue, numbered by its provider. */
export interface OverlayEntry extends OverlayRequest {
  id: number;
  /** Set while a bottom sheet animates out. */
  closing?: boolean;
}
