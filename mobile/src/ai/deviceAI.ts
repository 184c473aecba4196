// The one personal AI connection manager of the application, and the switch that says whether
// personal AI exists in this build and place.

import { env } from '@/api/env';
import { deviceAIVault, supportsDeviceVault } from '@/storage/deviceAIVault';
import { createUuid } from '@/storage/randomness';
import { DeviceAIConnections } from './deviceAIConnections';
import { deviceAIProviders } from './deviceAIProviders';

/** True when the device vault works here and this build has personal AI switched on. */
export function deviceAIEnabled(): boolean {
  return supportsDeviceVault() && env.EXPO_PUBLIC_DEVICE_AI === '1';
}

/** The personal connections of this device, over the shell's vault and relay. */
export const deviceAI = new DeviceAIConnections({
  vault: deviceAIVault,
  providers: deviceAIProviders,
  createId: createUuid,
  now: () => new Date().toISOString(),
});
