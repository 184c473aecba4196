import type { TFunction } from 'i18next';
import { ApiError } from '@/api';

/** A library scheduled for deletion on the backend: what the card needs to offer cancelling it. */
export interface PendingDeletion {
  userId: string;
  scheduledAt: string;
  days: number;
}

/** The scheduled deletion an API error reports, or null when the error is anything else. */
export function pendingDeletion(error: unknown): PendingDeletion | null {
  if (!(error instanceof ApiError) || error.messageKey !== 'libraryTransfer.deletionPending') return null;
  const { userId, scheduledAt, days } = error.messageParams ?? {};
  if (typeof userId !== 'string' || typeof scheduledAt !== 'string' || Number.isNaN(Date.parse(scheduledAt))) return null;
  return typeof days === 'number' ? { userId, scheduledAt, days } : null;
}

/**
 * True when a failed recovery may end in a local library instead: the backend refused the recovery,
 * or the cloud account holds no recovery information or one recorded for another provider.
 */
export function offersLocalOnly(error: unknown, t: TFunction): boolean {
  if (error instanceof ApiError && error.messageKey === 'libraryTransfer.recoveryRejected') return true;
  if (!(error instanceof Error)) return false;
  return error.message === t('appMessages.message218') || error.message === t('appMessages.message165');
}
