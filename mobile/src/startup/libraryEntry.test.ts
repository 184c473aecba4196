import { describe, expect, it } from 'vitest';
import { decideLibraryEntry, type EntryInputs } from './LibraryEntryGate';

const none: EntryInputs = { complete: null, creation: null, result: null, intent: null, recoveryProvider: null };
const found = () => Promise.resolve({ id: 'lib' });
const missing = () => Promise.resolve(null);
const failing = () => Promise.reject(new Error('offline'));

describe('decideLibraryEntry', () => {
  it.each([
    ['a fresh device', none, found, found, '/onboarding'],
    ['an onboarded device with identity', { ...none, complete: 'true' }, found, missing, 'allowed'],
    ['an onboarded device whose identity fails', { ...none, complete: 'true' }, failing, found, '/onboarding'],
    ['a restore with a renewal recovery', { ...none, complete: 'true', intent: 'restore', recoveryProvider: 'icloud' }, found, missing, '/onboarding/provider'],
    ['a restore with an unknown recovery provider', { ...none, complete: 'true', intent: 'restore', recoveryProvider: 'dropbox' }, found, missing, 'allowed'],
    ['complete but creation pending, new library found', { ...none, complete: 'true', creation: 'pending' }, failing, found, '/onboarding/result'],
    ['complete but creation pending, nothing found', { ...none, complete: 'true', creation: 'pending' }, found, missing, '/onboarding'],
    ['a stored result', { ...none, result: '{}' }, missing, found, '/onboarding/result'],
    ['a stored result whose library fails', { ...none, result: '{}' }, missing, failing, '/onboarding'],
  ] as const)('%s', async (_, inputs, restoreCompleted, loadNewLibrary, decision) => {
    expect(await decideLibraryEntry(inputs, { restoreCompleted, loadNewLibrary })).toBe(decision);
  });
});
