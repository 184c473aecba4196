import { env } from '@/api';
import { isRecord } from '@/records/checks';
import { compareVersions, VERSION_PATTERN } from './versions';

/** What the version policy asks of an installed copy. */
export interface UpdatePolicy {
  minimumVersion: string;
  recommendedVersion?: string;
  storeUrl?: string;
}

/** Platforms the policy file knows. */
export type UpdatePlatform = 'macos' | 'ios' | 'android';

/** Hosts a store address may point to, by platform (deployment settings). */
export const STORE_HOSTS: Record<UpdatePlatform, readonly string[]> = {
  macos: ['apps.apple.com', 'tavrin.app'],
  ios: ['apps.apple.com'],
  android: ['play.google.com'],
};

/** True for an https address without user or password on one of the platform's store hosts. */
export function isStoreUrl(value: unknown, platform: UpdatePlatform): value is string {
  if (typeof value !== 'string' || !URL.canParse(value)) return false;
  const url = new URL(value);
  return url.protocol === 'https:' && url.username === '' && url.password === '' && STORE_HOSTS[platform].includes(url.hostname);
}

const isVersion = (value: unknown): value is string => typeof value === 'string' && VERSION_PATTERN.test(value);

/** The platform's policy in a fetched document, or null when any of its fields is invalid. */
export function parseUpdatePolicy(document: unknown, platform: UpdatePlatform): UpdatePolicy | null {
  if (!isRecord(document)) return null;
  const entry = document[platform];
  if (!isRecord(entry) || !isVersion(entry.minimumVersion)) return null;
  if (entry.recommendedVersion !== undefined && !isVersion(entry.recommendedVersion)) return null;
  if (!isStoreUrl(entry.storeUrl, platform)) return null;
  const policy: UpdatePolicy = { minimumVersion: entry.minimumVersion, storeUrl: entry.storeUrl };
  if (entry.recommendedVersion !== undefined) policy.recommendedVersion = entry.recommendedVersion;
  return policy;
}

/** Time limit of a policy request. */
export const POLICY_FETCH_TIMEOUT_MS = 5000;

/** Fetches "app-version.json" from the web site; null on any failure. */
export async function fetchUpdatePolicy(baseUrl: string, platform: UpdatePlatform, fetcher: typeof fetch = fetch): Promise<UpdatePolicy | null> {
  const url = `${baseUrl.replace(/\/$/, '')}/app-version.json`;
  try {
    const response = await fetcher(url, {
      method: 'GET', headers: { accept: 'application/json' }, cache: 'no-store', signal: AbortSignal.timeout(POLICY_FETCH_TIMEOUT_MS),
    });
    if (!response.ok) return null;
    return parseUpdatePolicy(await response.json(), platform);
  } catch {
    return null;
  }
}

/** "force" below the minimum, "soft" below the recommended version, else "none". */
export function resolveUpdateMode(installed: string, policy: UpdatePolicy): 'force' | 'soft' | 'none' {
  if (compareVersions(installed, policy.minimumVersion) < 0) return 'force';
  if (policy.recommendedVersion !== undefined && compareVersions(installed, policy.recommendedVersion) < 0) return 'soft';
  return 'none';
}

/** The policy of the web build's configuration. */
export function builtInUpdatePolicy(): UpdatePolicy {
  const policy: UpdatePolicy = { minimumVersion: env.EXPO_PUBLIC_MINIMUM_APP_VERSION ?? '0.0.0' };
  if (env.EXPO_PUBLIC_RECOMMENDED_APP_VERSION) policy.recommendedVersion = env.EXPO_PUBLIC_RECOMMENDED_APP_VERSION;
  if (env.EXPO_PUBLIC_APP_STORE_URL) policy.storeUrl = env.EXPO_PUBLIC_APP_STORE_URL;
  return policy;
}

/** The version shown as the update's target: the recommended one when above the minimum. */
export function targetVersion(policy: UpdatePolicy): string {
  return policy.recommendedVersion !== undefined && compareVersions(policy.recommendedVersion, policy.minimumVersion) > 0
    ? policy.recommendedVersion
    : policy.minimumVersion;
}

/** The key under which a dismissal is remembered. */
export function policyKey(policy: UpdatePolicy): string {
  return `${policy.minimumVersion}:${policy.recommendedVersion ?? ''}`;
}
