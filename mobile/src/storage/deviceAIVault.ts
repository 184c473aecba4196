import { isInsideMacShell, isInsideShell } from '@/shell/internals';
import { invoke } from '@/shell/invoke';

/** Shell command that keeps the personal AI connections in the platform's secure storage. */
export const PERSONAL_AI_VAULT_COMMAND = 'personal_ai_vault';
/** Error of every vault operation outside the shell on a Mac. */
export const VAULT_UNAVAILABLE = 'Device secure storage unavailable';
/** Error of a read whose stored content has the wrong shape. */
export const INVALID_VAULT_CONTENT = 'Invalid secure connections';
/** Most connection entries the vault holds. */
export const MAX_VAULT_ENTRIES = 3;

/** One personal AI connection as stored; members other than these three pass through unchanged. */
export interface DeviceAIConnectionEntry {
  id: string;
  secret: string;
  models: unknown[];
  [member: string]: unknown;
}

function isEntry(value: unknown): value is DeviceAIConnectionEntry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return typeof entry.id === 'string' && entry.id.length > 0
    && typeof entry.secret === 'string' && Array.isArray(entry.models);
}

/** Checks stored vault text; null or empty is an empty list. */
export function parseVaultContent(raw: unknown): DeviceAIConnectionEntry[] {
  if (raw === null || raw === undefined || raw === '') return [];
  if (typeof raw !== 'string') throw new Error(INVALID_VAULT_CONTENT);
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    throw new Error(INVALID_VAULT_CONTENT);
  }
  if (!Array.isArray(parsed) || parsed.length > MAX_VAULT_ENTRIES || !parsed.every(isEntry)) {
    throw new Error(INVALID_VAULT_CONTENT);
  }
  return parsed;
}

/** True only inside the shell on a Mac, where the vault lives in the Keychain. */
export const isDesktopVault = (): boolean => isInsideMacShell();
/** True only where `deviceAIVault` works: another name of `isDesktopVault`. */
export const supportsDeviceVault = isDesktopVault;

function requireVault(): void {
  if (!isInsideMacShell()) throw new Error(VAULT_UNAVAILABLE);
}

/** The client of the shell's vault of personal AI connections; command errors propagate unchanged. */
export const deviceAIVault = {
  async read(): Promise<DeviceAIConnectionEntry[]> {
    requireVault();
    return parseVaultContent(await invoke(PERSONAL_AI_VAULT_COMMAND, { operation: 'get', value: null }));
  },
  async write(entries: readonly DeviceAIConnectionEntry[]): Promise<void> {
    requireVault();
    if (entries.length === 0) {
      await invoke(PERSONAL_AI_VAULT_COMMAND, { operation: 'remove', value: null });
      return;
    }
    await invoke(PERSONAL_AI_VAULT_COMMAND, { operation: 'set', value: JSON.stringify(entries) });
  },
};

/** Removes the vault item inside the shell; elsewhere there is no vault and nothing to do. */
export async function eraseDeviceAIKeys(): Promise<void> {
  if (!isInsideShell()) return;
  await invoke(PERSONAL_AI_VAULT_COMMAND, { operation: 'remove', value: null });
}
