// Asset contents travel across the bridge inline, as Base64 data URLs.
import type { CloudKitFieldInput } from './records';

/** The prefix of every asset data URL. */
export const CLOUDKIT_ASSET_PREFIX = 'data:application/octet-stream;base64,';

/** The largest asset: 25 MiB. */
export const CLOUDKIT_ASSET_LIMIT_BYTES = 26_214_400;

/** The Base64 length of the largest asset (4 × the rounded-up third of 25 MiB). */
export const CLOUDKIT_ASSET_MAX_BASE64 = 4 * Math.ceil(CLOUDKIT_ASSET_LIMIT_BYTES / 3);

// Bytes turned into one binary string per slice; the argument list of fromCharCode has limits.
const ENCODE_SLICE_BYTES = 8192;

/** Standard Base64 (with padding) of `bytes`, encoded once over the whole binary string. */
export function encodeBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let offset = 0; offset < bytes.length; offset += ENCODE_SLICE_BYTES) {
    // `apply` takes the typed array as it is; spreading it would iterate it first.
    parts.push(String.fromCharCode.apply(null, bytes.subarray(offset, offset + ENCODE_SLICE_BYTES) as unknown as number[]));
  }
  return btoa(parts.join(''));
}

/**
 * The bytes of an asset data URL. A text without the prefix, or longer than the prefix and the Base64 of
 * 25 MiB, fails with "Invalid CloudKit asset payload"; undecodable Base64 fails with the decoder's error.
 */
export function readCloudKitAsset(dataUrl: string): Uint8Array {
  if (!dataUrl.startsWith(CLOUDKIT_ASSET_PREFIX) || dataUrl.length > CLOUDKIT_ASSET_PREFIX.length + CLOUDKIT_ASSET_MAX_BASE64) {
    throw new Error('Invalid CloudKit asset payload');
  }
  const binary = atob(dataUrl.slice(CLOUDKIT_ASSET_PREFIX.length));
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

/**
 * Runs `save` with the asset field value of `bytes`. More than 25 MiB fails with "CloudKit asset exceeds
 * 25 MiB" before `save` runs.
 */
export async function withCloudKitAsset<T>(bytes: Uint8Array, save: (asset: CloudKitFieldInput & { type: 'asset' }) => Promise<T>): Promise<T> {
  if (bytes.length > CLOUDKIT_ASSET_LIMIT_BYTES) throw new Error('CloudKit asset exceeds 25 MiB');
  return save({ type: 'asset', value: CLOUDKIT_ASSET_PREFIX + encodeBase64(bytes) });
}
