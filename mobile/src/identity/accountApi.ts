// The account endpoints of the backend that carry an explicit device token: the caller's account and
// the cloud binding check of a session that is not stored yet.
import { apiRequest, apiFetch } from '@/api';

/** The issuer an Apple sign-in of an account is listed under. */
export const APPLE_SIGN_IN_ISSUER = 'https://appleid.apple.com';

/** A sign-in method attached to an account. */
export interface AccountSignInIdentity {
  readonly issuer: string;
  readonly subject: string;
}

/** The account a library identity belongs to. */
export interface AccountSummary {
  readonly id: string;
  readonly role?: string;
  readonly identities: readonly AccountSignInIdentity[];
}

/** A cloud account a library is to be kept in, as the backend names it. */
export interface CloudBinding {
  readonly provider: 'google_drive' | 'icloud';
  readonly providerAccountId: string;
}

const deviceHeader = (token: string) => ({ authorization: `Device ${token}` });
const exactly = { authenticated: false, retryAuthentication: false } as const;

/** The account of the identity behind `deviceToken`, or null while no sign-in is attached to it. */
export async function fetchAccount(deviceToken: string): Promise<AccountSummary | null> {
  const body = await apiRequest<{ data: AccountSummary | null }>('/api/v1/accounts/me', { headers: deviceHeader(deviceToken) }, exactly);
  return body.data ?? null;
}

/** True when the account holds an Apple sign-in. */
export function hasAppleSignIn(account: AccountSummary | null): boolean {
  return account?.identities.some((identity) => identity.issuer === APPLE_SIGN_IN_ISSUER) === true;
}

/**
 * Asks the backend whether the cloud account may hold the library of `deviceToken`'s session; an
 * `ApiError` with status 409 means another library holds it.
 */
export async function verifyCloudBinding(binding: CloudBinding, deviceToken: string): Promise<void> {
  await apiFetch('/api/v1/library/cloud-binding/verify', {
    method: 'POST',
    headers: { 'content-type': 'application/json', ...deviceHeader(deviceToken) },
    body: JSON.stringify({ provider: binding.provider, providerAccountId: binding.providerAccountId }),
  }, exactly);
}
