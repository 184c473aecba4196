export { compareVersions, VERSION_PATTERN } from './versions';
export {
  builtInUpdatePolicy, fetchUpdatePolicy, isStoreUrl, parseUpdatePolicy, policyKey, resolveUpdateMode, STORE_HOSTS, targetVersion,
} from './updatePolicy';
export type { UpdatePlatform, UpdatePolicy } from './updatePolicy';
export { POLICY_REFETCH_INTERVAL_MS, UpdateGate, policyFetchDue } from './UpdateGate';
