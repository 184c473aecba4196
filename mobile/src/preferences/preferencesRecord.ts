import {
  type MergeEntry,
  type PreferencesPayload,
  flattenPreferences,
  joinEntries,
  materializePreferences,
  maxClock,
  mergeStateOf,
} from './mergeState';
import { serializePreferences } from './serializePreferences';

// The value a field takes when an edit removes it: list members and resources stop existing.
function removedValue(key: string): unknown {
  const path = JSON.parse(key) as string[];
  return path[0] === 'set' || (path[0] === 'resource' && path[2] === 'exists') ? false : null;
}

/**
 * Applies a local edit: every field whose value changes gets a single entry stamped with the
 * device's next clock. `changeId` is that of the stored record ("initial" when there is none);
 * `baseCatalog` is the catalogue the editing screen started from.
 */
export function editPreferences(
  current: PreferencesPayload,
  edit: PreferencesPayload,
  deviceId: string,
  changeId: string,
  baseCatalog?: string,
): PreferencesPayload {
  const state = mergeStateOf(current, changeId);
  const before = flattenPreferences(baseCatalog === undefined ? current : { ...current, resourceCatalog: baseCatalog });
  const next: PreferencesPayload = { ...current, ...edit };
  const after = flattenPreferences(next);
  const clock = { ...state.vector, [deviceId]: (state.vector[deviceId] ?? 0) + 1 };
  const fields: Record<string, readonly MergeEntry[]> = { ...state.fields };
  for (const key of new Set([...before.keys(), ...after.keys()])) {
    const changed =
      before.has(key) !== after.has(key) || serializePreferences(before.get(key)) !== serializePreferences(after.get(key));
    if (changed) fields[key] = [{ clock, value: after.has(key) ? after.get(key) : removedValue(key) }];
  }
  return materializePreferences({ vector: clock, fields }, typeof next.resourceCatalog === 'string');
}

/**
 * Merges two preferences payloads field by field; the result does not depend on the order of
 * the arguments, and merging a payload with itself changes nothing.
 */
export function mergePreferences(
  a: PreferencesPayload,
  b: PreferencesPayload,
  changeIdA: string,
  changeIdB: string,
): PreferencesPayload {
  const stateA = mergeStateOf(a, changeIdA);
  const stateB = mergeStateOf(b, changeIdB);
  const fields: Record<string, MergeEntry[]> = {};
  for (const key of new Set([...Object.keys(stateA.fields), ...Object.keys(stateB.fields)])) {
    fields[key] = joinEntries(stateA.fields[key] ?? [], stateB.fields[key] ?? []);
  }
  const withCatalog = typeof a.resourceCatalog === 'string' || typeof b.resourceCatalog === 'string';
  return materializePreferences({ vector: maxClock(stateA.vector, stateB.vector), fields }, withCatalog);
}
