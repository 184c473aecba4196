import { describe, expect, it } from 'vitest';
import { decideOnboardingEntry } from './OnboardingEntryGate';

describe('decideOnboardingEntry', () => {
  it.each<[string, boolean, boolean, string]>([
    ['/onboarding', false, false, 'show'],
    ['/onboarding/result', false, false, 'show'],
    ['/onboarding', true, false, '/library'],
    ['/onboarding/result', true, false, '/library'],
    // A chosen recovery holds every onboarding page but its own and the code screen of a library made after it failed.
    ['/onboarding', false, true, '/onboarding/provider'],
    ['/onboarding/', false, true, '/onboarding/provider'],
    ['/onboarding/provider', false, true, 'show'],
    ['/onboarding/result', false, true, 'show'],
    ['/onboarding/provider/', false, true, 'show'],
  ])('%s (completed %s, recovery %s): %s', (path, completed, recovery, decision) => {
    expect(decideOnboardingEntry(path, completed, recovery)).toBe(decision);
  });
});
