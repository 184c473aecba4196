// The page's Drive for the catalogue: the sync provider's authorization and API origin.
import { env } from '@/api';
import { GOOGLE_API_ORIGIN } from '@/sync/providers/googleDrive';
import { type ResourceDrive, createResourceDrive } from './resourceDrive';

let drive: Promise<ResourceDrive> | undefined;

/** The page's one resource Drive; the authorization module loads on first use. */
export function pageResourceDrive(): Promise<ResourceDrive> {
  drive ??= import('@/sync/providers/googleDrive/applicationDriveAuth').then(({ googleDriveAuth }) => createResourceDrive({
    auth: googleDriveAuth,
    apiOrigin: env.EXPO_PUBLIC_GOOGLE_DRIVE_API_URL ?? GOOGLE_API_ORIGIN,
  }));
  return drive;
}
