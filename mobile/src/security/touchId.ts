import { z } from 'zod';
import { isInsideShell } from '@/shell/internals';
import { invoke } from '@/shell/invoke';

/** What `biometric_availability` answers: whether a Touch ID prompt can be offered, and why not. */
export interface BiometricAvailability {
  available: boolean;
  kinds: string[];
  reason: string | null;
}

/** What `authenticate_biometric` answers: whether the user authenticated, and why not. */
export interface BiometricAuthenticationResult {
  success: boolean;
  reason: string | null;
}

/** The failure reasons the page knows, each with a message in every catalogue under `biometricFailureKey`. */
export const biometricFailureReasons = [
  'unsupported-platform',
  'missing-hardware',
  'not-enrolled',
  'disconnected',
  'lockout',
  'passcode-not-set',
  'not-interactive',
  'not-available',
  'failed',
  'cancelled',
] as const;

/** One of `biometricFailureReasons`. */
export type BiometricFailureReason = (typeof biometricFailureReasons)[number];

const availabilitySchema = z.object({
  available: z.boolean(),
  kinds: z.array(z.string()),
  reason: z.string().nullable(),
});

const authenticationSchema = z.object({
  success: z.boolean(),
  reason: z.string().nullable(),
});

async function call<T>(name: string, args: Record<string, unknown>, schema: z.ZodType<T>): Promise<T> {
  const answer = schema.safeParse(await invoke(name, args));
  if (!answer.success) throw new Error(`Unexpected answer from ${name}`);
  return answer.data;
}

/** The page's client of the shell's Touch ID commands. Outside the shell it answers without a call. */
export const biometricAuthenticator = {
  /** Whether a Touch ID prompt can be offered; outside the shell "unsupported-platform". */
  async getAvailability(): Promise<BiometricAvailability> {
    if (!isInsideShell()) return { available: false, kinds: [], reason: 'unsupported-platform' };
    return call('biometric_availability', {}, availabilitySchema);
  },

  /** Shows the Touch ID prompt with `message` and a cancel button titled `cancelLabel`; outside the
   * shell "not-available". A failed command call rejects with the shell's error text. */
  async authenticate(message: string, cancelLabel: string): Promise<BiometricAuthenticationResult> {
    if (!isInsideShell()) return { success: false, reason: 'not-available' };
    return call('authenticate_biometric', { localizedReason: message, cancelLabel }, authenticationSchema);
  },
};

/** True when a prompt may be attempted: available, or refused only because the last prompt was
 * cancelled or the app was not active. */
export function canAttemptBiometricAuthentication(availability: BiometricAvailability): boolean {
  return availability.available || availability.reason === 'cancelled' || availability.reason === 'not-interactive';
}

/** The translation key of a failure reason; no reason counts as "not-available". */
export function biometricFailureKey(reason: string | null | undefined): string {
  return `security.biometric.failure.${reason ?? 'not-available'}`;
}
