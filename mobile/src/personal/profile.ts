import type { SqliteContentStore } from '@/content';
import { getStoredIdentity } from '@/identity/mobileIdentity';
import { type PreparedImage, canvasImageCodec, fitSide, type ImageCodec, pickAndPrepareImage, releasePreparedImageCache } from '@/images';
import { DEFAULT_RECENT_DAYS, RECENT_DAYS_KEY, RECENT_DAYS_SYNC_KEY } from '@/library/loadHome';
import { type RecentDays, isRecentDays } from '@/library/recentDocuments';
import { appPassword } from '@/security/stores';
import { preferencesStorage } from '@/storage';
import type { StringStore } from '@/storage/stringStore';

/** Preference of the library's name. */
export const PROFILE_NAME_KEY = 'profile.name';
/** Preference of the profile photo, a data URL. */
export const PROFILE_PHOTO_KEY = 'profile.photo';
/** Longest library name, in characters (code points). */
export const PROFILE_NAME_MAX = 40;
/** Longest side of the stored profile photo, in px: it is shown at most 96 px wide, twice that on dense screens. */
export const PROFILE_PHOTO_SIDE = 256;
const PROFILE_PHOTO_QUALITY = 0.85;

/** The content store reads and writes of the personal page. */
export type ProfileRepository = Pick<SqliteContentStore, 'getUserPreferences' | 'saveUserPreferences' | 'listBooks' | 'listDocumentSummaries'>;

/** What the personal page shows of the writer and the library. */
export interface MyProfile {
  readonly code: string;
  readonly name: string;
  readonly photo: string;
  readonly days: RecentDays;
  readonly syncRecentDays: boolean;
  readonly locked: boolean;
  readonly bookCount: number;
  readonly documentCount: number;
}

/** The device services the profile reads besides the content store. */
export interface ProfileServices {
  readonly preferences: StringStore;
  displayId(): Promise<string | undefined>;
  hasAppPassword(): Promise<boolean>;
}

const defaultServices: ProfileServices = {
  preferences: preferencesStorage,
  displayId: async () => (await getStoredIdentity())?.displayUid,
  hasAppPassword: () => appPassword.exists(),
};

/** A failure of a profile operation, named by its code ("empty-name", "invalid-recent-days"). */
export class ProfileError extends Error {
  constructor(readonly code: 'empty-name' | 'invalid-recent-days') {
    super(code);
    this.name = 'ProfileError';
  }
}

/** The first `max` code points of `text`: a character outside the basic plane is never split in two. */
export function cutToCodePoints(text: string, max: number): string {
  return Array.from(text).slice(0, max).join('');
}

/**
 * The profile. Like the home load, it remembers on the device whether the recent period follows the
 * account, and while it does, the account's period.
 */
export async function loadMyProfile(getRepository: () => Promise<ProfileRepository>, services: ProfileServices = defaultServices): Promise<MyProfile> {
  const repository = await getRepository();
  const { preferences } = services;
  const [code, name, photo, stored, account, locked, books, documents] = await Promise.all([
    services.displayId(), preferences.get(PROFILE_NAME_KEY), preferences.get(PROFILE_PHOTO_KEY), preferences.get(RECENT_DAYS_KEY),
    repository.getUserPreferences(), services.hasAppPassword(), repository.listBooks(), repository.listDocumentSummaries(),
  ]);
  let days = stored === null ? Number.NaN : Number(stored);
  if (account.recentDaysSyncEnabled && account.recentDays !== undefined) {
    days = account.recentDays;
    await preferences.set(RECENT_DAYS_KEY, String(days));
  }
  await preferences.set(RECENT_DAYS_SYNC_KEY, account.recentDaysSyncEnabled ? 'true' : 'false');
  return {
    code: code ?? '', name: name ?? '', photo: photo ?? '', days: isRecentDays(days) ? days : DEFAULT_RECENT_DAYS,
    syncRecentDays: account.recentDaysSyncEnabled, locked, bookCount: books.length, documentCount: documents.length,
  };
}

/** Stores the trimmed name cut to 40 characters; a blank name is refused before anything is stored. */
export async function saveProfileName(name: string, preferences: StringStore = preferencesStorage): Promise<string> {
  const trimmed = name.trim();
  if (trimmed === '') throw new ProfileError('empty-name');
  const stored = cutToCodePoints(trimmed, PROFILE_NAME_MAX);
  await preferences.set(PROFILE_NAME_KEY, stored);
  return stored;
}

function base64(bytes: Uint8Array): string {
  let binary = '';
  for (let index = 0; index < bytes.length; index += 0x8000) binary += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
  return btoa(binary);
}

/**
 * The prepared picture as the profile keeps it: a JPEG within `PROFILE_PHOTO_SIDE` (a picture prepared for
 * documents may be 1600 px and megabytes, too much for the preference store), as a data URL.
 */
export async function profilePhotoDataUrl(image: PreparedImage, codec: ImageCodec = canvasImageCodec): Promise<string> {
  const size = fitSide(image.width, image.height, PROFILE_PHOTO_SIDE);
  const encoded = await codec.encode(image.previewUri, size.width, size.height, 'image/jpeg', PROFILE_PHOTO_QUALITY);
  releasePreparedImageCache(encoded.uri);
  return `data:image/jpeg;base64,${base64(encoded.bytes)}`;
}

/** Lets the writer pick a photo, scales it down and stores it; a cancelled pick changes nothing ("cancelled"). */
export async function changeProfilePhoto(
  pick: () => Promise<PreparedImage | undefined> = () => pickAndPrepareImage(),
  codec: ImageCodec = canvasImageCodec,
  preferences: StringStore = preferencesStorage,
): Promise<'saved' | 'cancelled'> {
  const image = await pick();
  if (image === undefined) return 'cancelled';
  try {
    await preferences.set(PROFILE_PHOTO_KEY, await profilePhotoDataUrl(image, codec));
    return 'saved';
  } finally {
    releasePreparedImageCache(image.previewUri);
  }
}

/**
 * Stores the recent period. While it follows the account, the account is saved first: a failed account
 * save then leaves the device value as it was, and the next load would have put the account's back anyway.
 */
export async function saveRecentDays(
  days: number, getRepository: () => Promise<ProfileRepository>, preferences: StringStore = preferencesStorage,
): Promise<void> {
  if (!isRecentDays(days)) throw new ProfileError('invalid-recent-days');
  if ((await preferences.get(RECENT_DAYS_SYNC_KEY)) === 'true') {
    await (await getRepository()).saveUserPreferences({ recentDaysSyncEnabled: true, recentDays: days });
  }
  await preferences.set(RECENT_DAYS_KEY, String(days));
}

/** Turns the account's sharing of the recent period on (with `days`) or off, then the device flag. */
export async function saveRecentDaysAccountSync(
  enabled: boolean, days: number, getRepository: () => Promise<ProfileRepository>, preferences: StringStore = preferencesStorage,
): Promise<void> {
  if (!isRecentDays(days)) throw new ProfileError('invalid-recent-days');
  const repository = await getRepository();
  await repository.saveUserPreferences(enabled ? { recentDaysSyncEnabled: true, recentDays: days } : { recentDaysSyncEnabled: false });
  await preferences.set(RECENT_DAYS_SYNC_KEY, enabled ? 'true' : 'false');
}
