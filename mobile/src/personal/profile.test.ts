import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { useContentFixture } from '@/content/testing';
import type { ImageCodec, PreparedImage } from '@/images';
import type { StringStore } from '@/storage/stringStore';
import {
  changeProfilePhoto, cutToCodePoints, loadMyProfile, PROFILE_PHOTO_KEY, type ProfileRepository, profilePhotoDataUrl, saveProfileName,
  saveRecentDays, saveRecentDaysAccountSync,
} from './profile';

const fixture = useContentFixture();

function memory(entries: Record<string, string> = {}): StringStore & { values: Map<string, string> } {
  const values = new Map(Object.entries(entries));
  return {
    values,
    get: async (key) => values.get(key) ?? null,
    set: async (key, value) => { values.set(key, value); },
    remove: async (key) => { values.delete(key); },
  };
}

const services = (preferences: StringStore) => ({ preferences, displayId: async () => '12345678', hasAppPassword: async () => false });

describe('library name', () => {
  const emoji = '📚';
  it.each([
    ['a name of 50 characters keeps its first 40', 'x'.repeat(50), 'x'.repeat(40)],
    ['surrounding spaces go first', `  ${'y'.repeat(41)}  `, 'y'.repeat(40)],
    ['a character outside the basic plane counts once', emoji.repeat(45), emoji.repeat(40)],
    ['the 40th character is never split', `${'z'.repeat(39)}${emoji}tail`, `${'z'.repeat(39)}${emoji}`],
    ['Korean stays whole', '가'.repeat(50), '가'.repeat(40)],
  ])('%s', async (_, input, stored) => {
    const preferences = memory();
    expect(await saveProfileName(input, preferences)).toBe(stored);
    expect(preferences.values.get('profile.name')).toBe(stored);
  });

  it('refuses a blank name before anything is stored', async () => {
    const preferences = memory({ 'profile.name': 'Old' });
    await expect(saveProfileName('   ', preferences)).rejects.toMatchObject({ code: 'empty-name' });
    expect(preferences.values.get('profile.name')).toBe('Old');
  });

  it('cuts any text to a prefix of at most 40 code points with no lone surrogate', () => {
    fc.assert(fc.property(fc.string({ unit: 'grapheme', maxLength: 80 }), (text) => {
      const cut = cutToCodePoints(text, 40);
      expect(text.startsWith(cut)).toBe(true);
      expect(Array.from(cut).length).toBe(Math.min(40, Array.from(text).length));
      expect(cut).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/);
    }));
  });
});

describe('recent period', () => {
  it('with account sync on, 7 days is stored on the device and in the account', async () => {
    const { store } = fixture();
    await store.saveUserPreferences({ recentDaysSyncEnabled: true, recentDays: 3 });
    const preferences = memory({ 'writing.recent-days.account-sync': 'true', 'writing.recent-days': '3' });
    await saveRecentDays(7, async () => store, preferences);
    expect(preferences.values.get('writing.recent-days')).toBe('7');
    expect(await store.getUserPreferences()).toMatchObject({ recentDaysSyncEnabled: true, recentDays: 7 });
  });

  it('with account sync off, only the device value changes', async () => {
    const { store } = fixture();
    const preferences = memory({ 'writing.recent-days.account-sync': 'false' });
    await saveRecentDays(7, async () => store, preferences);
    expect(preferences.values.get('writing.recent-days')).toBe('7');
    expect(await store.getUserPreferences()).toEqual({ recentDaysSyncEnabled: false });
  });

  it('a failed account save leaves the device value as it was, agreeing with the account', async () => {
    const { store } = fixture();
    await store.saveUserPreferences({ recentDaysSyncEnabled: true, recentDays: 3 });
    const failing: ProfileRepository = Object.assign(Object.create(store) as ProfileRepository, {
      saveUserPreferences: async () => { throw new Error('disk I/O error'); },
    });
    const preferences = memory({ 'writing.recent-days.account-sync': 'true', 'writing.recent-days': '3' });
    await expect(saveRecentDays(14, async () => failing, preferences)).rejects.toThrow('disk I/O error');
    expect(preferences.values.get('writing.recent-days')).toBe('3');
    expect((await loadMyProfile(async () => store, services(preferences))).days).toBe(3);
  });

  it.each([0, 2, 31, Number.NaN])('refuses %s days', async (days) => {
    const preferences = memory();
    await expect(saveRecentDays(days, async () => fixture().store, preferences)).rejects.toMatchObject({ code: 'invalid-recent-days' });
    await expect(saveRecentDaysAccountSync(true, days, async () => fixture().store, preferences)).rejects.toMatchObject({ code: 'invalid-recent-days' });
    expect(preferences.values.size).toBe(0);
  });

  it('turning account sync on shares the period, and the profile then follows the account', async () => {
    const { store } = fixture();
    const preferences = memory({ 'writing.recent-days': '1' });
    await saveRecentDaysAccountSync(true, 30, async () => store, preferences);
    expect(preferences.values.get('writing.recent-days.account-sync')).toBe('true');
    const profile = await loadMyProfile(async () => store, services(preferences));
    expect(profile).toMatchObject({ days: 30, syncRecentDays: true, code: '12345678', name: '', locked: false, bookCount: 0 });
    expect(preferences.values.get('writing.recent-days')).toBe('30');
    await saveRecentDaysAccountSync(false, 30, async () => store, preferences);
    expect(await store.getUserPreferences()).toEqual({ recentDaysSyncEnabled: false });
    expect(preferences.values.get('writing.recent-days.account-sync')).toBe('false');
  });
});

describe('profile photo', () => {
  const picture = (width: number, height: number): PreparedImage => ({
    bytes: new Uint8Array(5_000_000), mimeType: 'image/png', previewUri: 'blob:prepared', width, height,
  });
  const recordingCodec = () => {
    const calls: unknown[][] = [];
    const codec: ImageCodec = {
      readBytes: async () => new Uint8Array(),
      encode: async (...args) => {
        calls.push(args);
        return { bytes: new Uint8Array([0xff, 0xd8, 0xff]), uri: 'data:scaled' };
      },
    };
    return { codec, calls };
  };

  it('is scaled to 256 px on its longer side and stored as a JPEG data URL', async () => {
    const { codec, calls } = recordingCodec();
    expect(await profilePhotoDataUrl(picture(1600, 1200), codec)).toBe('data:image/jpeg;base64,/9j/');
    expect(calls).toEqual([['blob:prepared', 256, 192, 'image/jpeg', 0.85]]);
  });

  it('keeps a small picture at its own size', async () => {
    const { codec, calls } = recordingCodec();
    await profilePhotoDataUrl(picture(120, 90), codec);
    expect(calls[0].slice(1, 3)).toEqual([120, 90]);
  });

  it('a cancelled pick changes nothing', async () => {
    const preferences = memory({ [PROFILE_PHOTO_KEY]: 'data:image/jpeg;base64,old' });
    expect(await changeProfilePhoto(async () => undefined, recordingCodec().codec, preferences)).toBe('cancelled');
    expect(preferences.values.get(PROFILE_PHOTO_KEY)).toBe('data:image/jpeg;base64,old');
  });

  it('a picked photo is stored scaled', async () => {
    const preferences = memory();
    expect(await changeProfilePhoto(async () => picture(3000, 3000), recordingCodec().codec, preferences)).toBe('saved');
    expect(preferences.values.get(PROFILE_PHOTO_KEY)).toBe('data:image/jpeg;base64,/9j/');
  });
});
