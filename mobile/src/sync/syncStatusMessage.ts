// What the writer reads about sync where they write: one line for the active cloud's status, in the
// sync services' own words for every failure.
import type { i18n as I18n } from 'i18next';
import { i18n as sharedI18n } from '@/i18n';
import type { ConnectionStatus } from './providerContract';
import { type SyncStatus, syncErrorText } from './syncStatus';

/** How a status line reads: calm, at work, or asking for the writer's attention. */
export type SyncStatusTone = 'quiet' | 'busy' | 'attention';

/** One status line: its kind (the status's), tone and text. */
export interface SyncStatusMessage {
  readonly kind: SyncStatus['kind'];
  readonly tone: SyncStatusTone;
  readonly text: string;
}

const sameDay = (a: Date, b: Date) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

// The time of the last pass: its time of day today, else its date and time.
function syncedAt(iso: string, now: Date, language: string): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return '';
  const options: Intl.DateTimeFormatOptions = sameDay(at, now) ? { timeStyle: 'short' } : { dateStyle: 'medium', timeStyle: 'short' };
  return new Intl.DateTimeFormat(language, options).format(at);
}

/**
 * The status line of a cloud: syncing, offline, a conflict, a failure or an action the writer must take
 * (in the texts a refused sync gives), synced with the time of the last pass, or connected; nothing for a
 * library that syncs nowhere.
 */
export function syncStatusMessage(
  state: { readonly connection: ConnectionStatus; readonly status: SyncStatus; readonly providerName: string },
  now: Date = new Date(),
  i18n: I18n = sharedI18n,
): SyncStatusMessage | null {
  const { status, providerName: provider } = state;
  switch (status.kind) {
    case 'syncing':
      return { kind: status.kind, tone: 'busy', text: i18n.t('syncStatus.syncing', { provider }) };
    case 'offline':
      return { kind: status.kind, tone: 'attention', text: i18n.t('syncStatus.offline') };
    case 'conflict':
      return { kind: status.kind, tone: 'attention', text: i18n.t('errors.sync.conflict') };
    case 'failed':
      return { kind: status.kind, tone: 'attention', text: syncErrorText(status.code, 'errors.sync.failed', provider, i18n) };
    case 'action-required':
      return { kind: status.kind, tone: 'attention', text: syncErrorText(status.code, 'errors.sync.actionRequired', provider, i18n) };
    case 'idle':
      if (state.connection.kind !== 'connected') return null;
      if (status.lastSyncedAt === undefined) return { kind: status.kind, tone: 'quiet', text: i18n.t('my.connectedWith', { provider }) };
      return { kind: status.kind, tone: 'quiet', text: i18n.t('syncStatus.synced', { provider, time: syncedAt(status.lastSyncedAt, now, i18n.language) }) };
  }
}
