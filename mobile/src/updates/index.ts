export { compareVersions, VERSION_PATTERN } from './versions';
export { installedAppVersion, WEB_BUILD_VERSION } from './installedVersion';
export {
  builtInUpdatePolicy, fetchUpdatePolicy, isStoreUrl, parseUpdatePolicy, policyKey, resolveUpdateMode, STORE_HOSTS, targetVersion,
} from './updatePolicy';
export type { UpdatePlatform, UpdatePolicy } from './updatePolicy';
export { POLICY_REFETCH_INTERVAL_MS, UpdateGate, policyFetchDue } from './UpdateGate';
