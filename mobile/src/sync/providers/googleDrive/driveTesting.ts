// Test fixtures of the Google Drive provider: providers over the Drive stand-in, each a device of one
// account with tokens the stand-in issued.
import type { DriveStandIn } from '@/testing/driveStandIn';
import { testSyncEntity } from '../../fixtures/syncEntity';
import type { SyncEntity } from '../../providerContract';
import { GoogleDriveSyncProvider, type GoogleDriveSyncProviderOptions } from './GoogleDriveSyncProvider';
import type { GoogleDriveAuthorization } from './driveTransport';

/** An authorization over the stand-in's own tokens that counts renewals. */
export function standInAuthorization(standIn: DriveStandIn, accountId: string) {
  let token = standIn.issueToken(accountId);
  const renewals: string[] = [];
  const auth: GoogleDriveAuthorization = {
    getConnectionStatus: async () => ({ kind: 'connected', accountId }),
    connect: async () => ({ accountId }),
    disconnect: async () => {},
    getAccessToken: async () => token,
    refreshAccessToken: async (previous) => {
      renewals.push(previous);
      token = standIn.issueToken(accountId);
      return token;
    },
  };
  return { auth, renewals, currentToken: () => token };
}

/** A provider of a device of `accountId` on the stand-in. */
export function driveProviderOver(standIn: DriveStandIn, accountId: string, options: GoogleDriveSyncProviderOptions = {}) {
  const authorization = standInAuthorization(standIn, accountId);
  return { ...authorization, provider: new GoogleDriveSyncProvider(authorization.auth, { apiOrigin: standIn.origin, ...options }) };
}

/** A document entity of schema version 1. */
export const driveEntity = (id: string, change: string, extra: Partial<SyncEntity> = {}): SyncEntity => testSyncEntity(id, change, undefined, extra);
