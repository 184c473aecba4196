// The backend side of library recovery: binding a recovery secret to this device's library, and
// restoring a library from its cloud record.
import { apiFetch, apiRequest } from '@/api';
import { tryParseJson } from '@/formats/text';
import type { DeviceSession } from './deviceSession';
import { ADMINISTRATOR_LIBRARY_CODE, type LibraryRecoveryRecord, type RecoveryProvider } from './libraryRecovery';
import type { LibraryIdentity } from './libraryIdentity';
import { providerWireName } from './providerWireName';
import { prepareIdentitySwitch, readSwitchBaseline, type PreparedIdentity } from './preparedIdentity';
import type { SessionTokens } from './sessionTokens';

/** A scheduled deletion the restore cancels. */
export interface DeletionCancellation {
  readonly userId: string;
  readonly scheduledAt: string;
}

/** An administrator sign-in for a cloud account: its account id, role and session answer. */
export type AdministratorCloudSignIn = (provider: RecoveryProvider, providerAccountId: string) =>
  Promise<{ accountId: string; role?: string; verifiedSession: unknown }>;

const GOOGLE_RECOVERY_TICKET_KEY = 'identity.google-recovery-ticket';

/** The stored Google recovery ticket {accountId, ticket}, or null when the text is not one. */
export function readRecoveryTicket(text: string): { accountId: string; ticket: string } | null {
  const value = tryParseJson(text)?.value;
  if (typeof value !== 'object' || value === null) return null;
  const { accountId, ticket } = value as { accountId?: unknown; ticket?: unknown };
  return typeof accountId === 'string' && typeof ticket === 'string' && ticket !== '' ? { accountId, ticket } : null;
}

/** The recovery requests over one device session store. */
export function createRecoveryRequests(
  store: DeviceSession,
  tokens: SessionTokens,
  lastDroppedGeneration: () => string | null,
  administratorSignIn: () => AdministratorCloudSignIn | undefined,
) {
  const { credentials, preferences } = store.environment;

  async function bindRecovery(provider: RecoveryProvider, providerAccountId: string, recoverySecret: string): Promise<void> {
    await apiFetch('/api/v1/recovery/bind', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ provider: providerWireName(provider), providerAccountId, recoverySecret }),
    });
    await store.withCommitLock(async (locked) => {
      const session = await locked.readSession();
      if (session !== null) await locked.writeSession({ ...session, identity: { ...session.identity, status: 'active' } });
    });
  }

  async function prepareRestore(record: LibraryRecoveryRecord, providerAccountId: string, cancelDeletion?: DeletionCancellation): Promise<PreparedIdentity> {
    const session = await store.loadDeviceSession();
    if (session !== null) {
      try {
        await tokens.getExistingMobileIdentityToken(session.identity.id);
      } catch (error) {
        // Only the drop of exactly this session by a refused refresh lets the restore go on without it.
        const dropped = lastDroppedGeneration() === session.generation && (await store.loadDeviceSession()) === null
          && (await store.getStoredIdentity())?.id === session.identity.id;
        if (!dropped) throw error;
      }
    }
    // The switch is prepared over this session: another window's switch from here on fails its commit.
    const baseline = await readSwitchBaseline(store);
    const current = baseline.session;
    if (current !== null && current.generation !== session?.generation) throw new Error('session_changed');

    let targetAccountAccessToken: string | undefined;
    if (record.displayUid === ADMINISTRATOR_LIBRARY_CODE && !(current?.identity.id === record.userId && current.identity.role === 'admin')) {
      const signIn = administratorSignIn();
      if (signIn === undefined) throw new Error('account_identity_conflict');
      const administrator = await signIn(record.provider, providerAccountId);
      if (administrator.role !== 'admin' || administrator.accountId !== record.userId) throw new Error('account_identity_conflict');
      if ((await store.loadDeviceSession())?.generation !== current?.generation) throw new Error('session_changed');
      targetAccountAccessToken = (administrator.verifiedSession as { data: { session: { accessToken: string } } }).data.session.accessToken;
    }
    console.info('[LibraryRecovery]', JSON.stringify({ stage: 'restore-owner', userId: record.userId, displayUid: record.displayUid }));

    const ticketText = record.provider === 'google-drive' ? await credentials.get(GOOGLE_RECOVERY_TICKET_KEY) : null;
    const ticket = ticketText === null ? null : readRecoveryTicket(ticketText);
    if (ticketText !== null && ticket === null) {
      // A damaged ticket proves nothing and would fail every restore: it goes, and the backend decides without it.
      console.warn('[LibraryRecovery]', 'The stored Google recovery ticket could not be read and was removed; the restore goes on without it.');
      await dropTicketIfUnchanged(ticketText);
    }
    const proof = ticket !== null && ticket.accountId === providerAccountId ? ticket.ticket : undefined;
    const body = {
      userId: record.userId,
      provider: providerWireName(record.provider),
      providerAccountId,
      recoverySecret: record.recoverySecret,
      ...(cancelDeletion === undefined ? {} : { cancelDeletion: { userId: cancelDeletion.userId, scheduledAt: cancelDeletion.scheduledAt } }),
      ...(proof === undefined ? {} : { recoveryConnectionProof: proof }),
      deviceId: await store.deviceId(),
      ...(current === null ? {} : { provisionalUserId: current.identity.id }),
      ...(targetAccountAccessToken === undefined ? {} : { targetAccountAccessToken }),
    };
    const requestKey = `identity.restore-request:${record.userId}`;
    const idempotencyKey = await store.idempotencyKey(requestKey);
    const response = await apiRequest('/api/v1/recovery/restore', {
      method: 'POST',
      headers: {
        'content-type': 'application/json',
        'idempotency-key': idempotencyKey,
        ...(current === null ? {} : { authorization: `Device ${current.accessToken}` }),
      },
      body: JSON.stringify(body),
    }, { authenticated: false, retryAuthentication: false });
    if (proof !== undefined && ticketText !== null) await dropTicketIfUnchanged(ticketText);
    await preferences.remove(requestKey);
    return prepareIdentitySwitch(store, response, baseline);
  }

  // A newer ticket written meanwhile survives.
  async function dropTicketIfUnchanged(text: string): Promise<void> {
    await store.withCommitLock(async () => {
      if ((await credentials.get(GOOGLE_RECOVERY_TICKET_KEY)) === text) await credentials.remove(GOOGLE_RECOVERY_TICKET_KEY);
    });
  }

  async function restore(record: LibraryRecoveryRecord, providerAccountId: string): Promise<LibraryIdentity> {
    const prepared = await prepareRestore(record, providerAccountId);
    await prepared.commit();
    return prepared.identity;
  }

  return { bindRecovery, prepareRestore, restore };
}
