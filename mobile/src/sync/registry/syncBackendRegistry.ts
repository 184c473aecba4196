// The application's catalogue of cloud backends: Google Drive and iCloud, in that order.
import { type AppConfiguration, appConfiguration, env, iCloudContainerIdentifier } from '@/api';
import { getSyncDatabase, resetLibrarySyncBaseline } from '@/database';
import { LibraryRecoveryService, getStoredIdentity, mobileIdentityClient, verifyStoredLibraryCloudBinding } from '@/identity';
import { isInsideMacShell, isInsideShell } from '@/shell';
import { preferencesStorage, withOperationLock } from '@/storage';
import { SyncError } from '../errors';
import { createDocumentWriteCoordinator } from '../lease/createDocumentWriteCoordinator';
import { documentWriteLeaseGateway } from '../lease/HttpDocumentWriteLeaseGateway';
import { type CloudCapabilities, type CloudProviderAdapter, FULL_CLOUD_CAPABILITIES, NO_CLOUD_CAPABILITIES } from '../providerContract';
import { ICloudSyncProvider } from '../providers/icloud';
import { GoogleDriveSyncProvider } from '../providers/googleDrive';
import { googleDriveAuth } from '../providers/googleDrive/applicationDriveAuth';
import { conflictIdSource } from '../reconcile';
import { isDriveAccepted } from '../import/acceptedDrives';
import type { BackendAvailability, SyncBackendDescriptor, SyncBackendKind } from './backendDescriptor';
import { createLibraryBindingValidator } from './libraryBindingValidator';
import { applicationSyncEnvironment } from './createMobileSyncBackend';
import { durableCloudSelection } from './durableCloudSelection';
import { type MobileSyncBackendRegistry, type SyncBackendEntry, createSyncBackendCatalog } from './MobileSyncBackendRegistry';
import type { SyncContentStore } from './syncContentStore';

/**
 * Google Drive is available when a Google client id for this environment is configured in the build, or,
 * inside the desktop shell, when the build names a Drive API stand-in to sync through instead of Google.
 */
export function googleDriveAvailability(
  settings: { webClientId?: string; desktopClientId?: string; driveApiUrl?: string },
  insideShell: boolean,
): BackendAvailability {
  const configured = Boolean(settings.webClientId) || (insideShell && (Boolean(settings.desktopClientId) || Boolean(settings.driveApiUrl)));
  return configured ? { available: true } : { available: false, reason: 'missing-configuration' };
}

/** iCloud is available inside the Mac desktop shell with a container configured. */
export function iCloudAvailability(containerId: string, insideMacShell: boolean): BackendAvailability {
  if (!insideMacShell) return { available: false, reason: 'unsupported-platform' };
  return containerId === '' ? { available: false, reason: 'missing-configuration' } : { available: true };
}

/** The capabilities a backend reports: `full` when available, none otherwise. */
export function capabilitiesFor(availability: BackendAvailability, full: CloudCapabilities): CloudCapabilities {
  return availability.available ? full : NO_CLOUD_CAPABILITIES;
}

/**
 * An adapter for a cloud this build cannot reach yet: never connected, and every cloud operation fails
 * with "provider-unavailable". Its backend is listed as unavailable.
 */
export function unreachableCloudAdapter(displayName: string): CloudProviderAdapter {
  const unavailable = async (): Promise<never> => {
    throw new SyncError('provider-unavailable', `${displayName} is not available in this build`);
  };
  return {
    getConnectionStatus: async () => ({ kind: 'disconnected' }),
    connect: unavailable,
    disconnect: async () => {},
    pull: unavailable,
    push: unavailable,
    pushBlob: unavailable,
    pullBlob: unavailable,
    deleteBlob: unavailable,
    readLibraryRecovery: unavailable,
    writeLibraryRecovery: unavailable,
  };
}

function entry(descriptor: SyncBackendDescriptor, adapter: CloudProviderAdapter, bindingValidator?: (accountId: string) => Promise<void>): SyncBackendEntry {
  return {
    descriptor,
    adapter,
    ...(bindingValidator === undefined ? {} : { bindingValidator }),
    writeCoordinator: createDocumentWriteCoordinator({ gateway: documentWriteLeaseGateway, getStoredIdentity, withOperationLock }),
  };
}

// Every pass of a cloud first checks that this library may sync into the connected account.
function applicationBindingValidator(kind: SyncBackendKind, adapter: CloudProviderAdapter) {
  return createLibraryBindingValidator(kind === 'icloud' ? 'icloud' : 'google_drive', {
    verify: ({ provider, providerAccountId }) => verifyStoredLibraryCloudBinding(provider, providerAccountId),
    isAccepted: async (accountId) => isDriveAccepted(await getSyncDatabase(), kind, accountId),
    readRecord: () => adapter.readLibraryRecovery(),
    getStoredIdentity,
    bindExisting: async (accountId) => {
      await new LibraryRecoveryService(mobileIdentityClient).bindExisting(kind, accountId, adapter);
    },
    preferences: preferencesStorage,
    resetSyncBaseline: (identityId) => resetLibrarySyncBaseline(identityId),
  });
}

/**
 * The two catalogue entries. iCloud works inside the Mac desktop shell over the container of the
 * configuration (unconfigured without one); Google Drive over the Drive API (or the build's stand-in of
 * it) wherever it is configured.
 */
export function syncBackendEntries(configuration: AppConfiguration = appConfiguration, insideMacShell = isInsideMacShell()): SyncBackendEntry[] {
  const google = googleDriveAvailability(
    {
      webClientId: env.EXPO_PUBLIC_GOOGLE_WEB_CLIENT_ID,
      desktopClientId: env.EXPO_PUBLIC_GOOGLE_DESKTOP_CLIENT_ID,
      driveApiUrl: env.EXPO_PUBLIC_GOOGLE_DRIVE_API_URL,
    },
    isInsideShell(),
  );
  const googleAdapter = new GoogleDriveSyncProvider(googleDriveAuth, {
    ...(env.EXPO_PUBLIC_GOOGLE_DRIVE_API_URL === undefined ? {} : { apiOrigin: env.EXPO_PUBLIC_GOOGLE_DRIVE_API_URL }),
  });
  const container = iCloudContainerIdentifier(configuration);
  const icloud = iCloudAvailability(container, insideMacShell);
  const icloudAdapter = new ICloudSyncProvider(container, preferencesStorage);
  return [
    entry(
      { kind: 'google-drive', icon: 'google-drive', displayName: 'Google Drive', availability: google, capabilities: capabilitiesFor(google, FULL_CLOUD_CAPABILITIES) },
      googleAdapter,
      applicationBindingValidator('google-drive', googleAdapter),
    ),
    entry(
      {
        kind: 'icloud', icon: 'icloud', displayName: 'Apple iCloud', availability: icloud,
        capabilities: capabilitiesFor(icloud, { ...FULL_CLOUD_CAPABILITIES, authenticationRefresh: false }),
      },
      icloudAdapter,
      applicationBindingValidator('icloud', icloudAdapter),
    ),
  ];
}

/**
 * The application's registry over the durable cloud selection and the given content store factory
 * (the application passes its own; see the start-up providers).
 */
export function createApplicationSyncRegistry<Store extends SyncContentStore>(
  createContentStore: (replicaKey: string, deviceId: string) => Promise<Store>,
): MobileSyncBackendRegistry<Store> {
  return createSyncBackendCatalog(
    syncBackendEntries(),
    durableCloudSelection(preferencesStorage, getSyncDatabase),
    conflictIdSource,
    applicationSyncEnvironment(createContentStore),
  );
}
