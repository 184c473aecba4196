export * from './namespaces';
export type { PersistentStore } from './persistentStore';
export { persistentStore } from './persistentStore';
export type { StringStore } from './stringStore';
export {
  clearCredentials, clearDeviceStorage, clearPreferencesByPrefix, credentialsStorage, diagnosticsStorage,
  isDeviceResetPending, preferencesStorage, queryCacheStorage, setDeviceResetPending,
} from './stores';
export { createSharedTabSession } from './tabSession';
export type { DeviceAIConnectionEntry } from './deviceAIVault';
export { deviceAIVault, eraseDeviceAIKeys, isDesktopVault, supportsDeviceVault } from './deviceAIVault';
export { withOperationLock } from './operationLock';
export { createUuid, getRandomBytes, sha256Hex } from './randomness';
export type { NetworkReading, NetworkSnapshot, NetworkStatus } from './network/networkSnapshot';
export { INITIAL_NETWORK_SNAPSHOT, reduceNetworkSnapshot, resolveNetworkStatus } from './network/networkSnapshot';
export { NetworkProvider, useNetwork } from './network/NetworkProvider';
