import { serializePreferences } from './serializePreferences';

/** Counters per clock id (device ids, or "legacy:" and a change id). */
export type VectorClock = Record<string, number>;

/** One value of a field with the clock of the edit that wrote it. */
export interface MergeEntry {
  readonly clock: VectorClock;
  readonly value: unknown;
}

/** The merge state carried in a preferences payload under "syncMergeV1". */
export interface MergeState {
  readonly vector: VectorClock;
  readonly fields: Record<string, readonly MergeEntry[]>;
}

/** Payload of the preferences record: settings, the resource catalogue text and the merge state. */
export interface PreferencesPayload {
  recentDaysSyncEnabled?: boolean;
  recentDays?: number;
  activityTimeZone?: string;
  resourceCatalog?: string;
  syncMergeV1?: MergeState;
  [key: string]: unknown;
}

/** The numbers of recent days a library may share between devices. */
export const RECENT_DAY_CHOICES = [1, 3, 7, 14, 30] as const;

/** Key of the merge state inside the payload. */
export const MERGE_STATE_KEY = 'syncMergeV1';

const LIST_FIELDS = ['tags', 'bookIds', 'documentIds'] as const;
const JOINED_TEXT_FIELDS = ['notes', 'memo'];

/** Field key of a setting, a resource field, or a member of a resource list. */
export type FieldPath =
  | readonly ['setting', string]
  | readonly ['resource', string, string]
  | readonly ['set', string, string, string];

/** The text form of a field path, used as the key of `fields`. */
export function fieldKey(path: FieldPath): string {
  return JSON.stringify(path);
}

function parseCatalog(text: string): unknown[] {
  let catalog: unknown;
  try {
    catalog = JSON.parse(text);
  } catch {
    throw new Error('Invalid resource catalog');
  }
  const { version, resources } = (catalog ?? {}) as { version?: unknown; resources?: unknown };
  if (version !== 1 || !Array.isArray(resources)) throw new Error('Invalid resource catalog');
  return resources;
}

/** The payload as field values; throws "Invalid resource catalog" or "Invalid resource ID". */
export function flattenPreferences(payload: PreferencesPayload): Map<string, unknown> {
  const fields = new Map<string, unknown>();
  for (const [key, value] of Object.entries(payload)) {
    if (key !== MERGE_STATE_KEY && key !== 'resourceCatalog' && value !== undefined) {
      fields.set(fieldKey(['setting', key]), value);
    }
  }
  if (typeof payload.resourceCatalog !== 'string') return fields;
  for (const resource of parseCatalog(payload.resourceCatalog)) {
    const id = (resource as { id?: unknown } | null)?.id;
    if (typeof id !== 'string') throw new Error('Invalid resource ID');
    fields.set(fieldKey(['resource', id, 'exists']), true);
    for (const [field, value] of Object.entries(resource as Record<string, unknown>)) {
      if (field === 'id' || value === undefined) continue;
      if ((LIST_FIELDS as readonly string[]).includes(field) && Array.isArray(value)) {
        for (const member of value) fields.set(fieldKey(['set', id, field, String(member)]), true);
      } else {
        fields.set(fieldKey(['resource', id, field]), value);
      }
    }
  }
  return fields;
}

function hasMergeState(value: unknown): value is MergeState {
  return typeof value === 'object' && value !== null && 'vector' in value && 'fields' in value;
}

/** The payload's merge state, or a fresh legacy one under the clock "legacy:" + change id. */
export function mergeStateOf(payload: PreferencesPayload, changeId: string): MergeState {
  const stored = payload[MERGE_STATE_KEY];
  if (hasMergeState(stored)) return structuredClone(stored);
  const vector = { [`legacy:${changeId}`]: 1 };
  const fields: Record<string, MergeEntry[]> = {};
  for (const [key, value] of flattenPreferences(payload)) fields[key] = [{ clock: vector, value }];
  return { vector, fields };
}

/** True when clock `x` has seen everything clock `y` has. */
export function covers(x: VectorClock, y: VectorClock): boolean {
  return Object.entries(y).every(([id, count]) => (x[id] ?? 0) >= count);
}

/** Both lists together without repeats and superseded entries, in canonical order. */
export function joinEntries(a: readonly MergeEntry[], b: readonly MergeEntry[]): MergeEntry[] {
  const unique = new Map<string, MergeEntry>();
  for (const entry of [...a, ...b]) unique.set(serializePreferences(entry), entry);
  const entries = [...unique];
  return entries
    .filter(([, entry]) => !entries.some(([, other]) => covers(other.clock, entry.clock) && !covers(entry.clock, other.clock)))
    .sort(([x], [y]) => (x < y ? -1 : x > y ? 1 : 0))
    .map(([, entry]) => entry);
}

/** Counter-wise maximum of two clocks, ids sorted. */
export function maxClock(a: VectorClock, b: VectorClock): VectorClock {
  const ids = [...new Set([...Object.keys(a), ...Object.keys(b)])].sort();
  return Object.fromEntries(ids.map((id) => [id, Math.max(a[id] ?? 0, b[id] ?? 0)]));
}

function chosenValue(entries: readonly MergeEntry[], field: string | undefined): unknown {
  const last = entries[entries.length - 1].value;
  if (field === undefined || !JOINED_TEXT_FIELDS.includes(field)) return last;
  const texts = [...new Set(entries.map((entry) => entry.value).filter((v): v is string => typeof v === 'string' && v !== ''))];
  return texts.length > 0 ? texts.join('\n\n') : last;
}

function catalogText(resources: Map<string, Record<string, unknown>>): string {
  const listed = [...resources.values()]
    .filter((resource) => resource.exists === true)
    .map(({ exists: _exists, ...resource }) => {
      for (const list of ['bookIds', 'tags', 'documentIds']) if (!(list in resource)) resource[list] = [];
      return resource;
    })
    .sort((a, b) => {
      const [ua, ub] = [String(a.updatedAt ?? ''), String(b.updatedAt ?? '')];
      if (ua !== ub) return ua < ub ? 1 : -1;
      const [ia, ib] = [String(a.id), String(b.id)];
      return ia < ib ? -1 : ia > ib ? 1 : 0;
    });
  return JSON.stringify({ version: 1, resources: listed });
}

/** The payload a merge state stands for; with `withCatalog` the resource catalogue is rebuilt too. */
export function materializePreferences(state: MergeState, withCatalog: boolean): PreferencesPayload {
  const payload: PreferencesPayload = {};
  const resources = new Map<string, Record<string, unknown>>();
  const resource = (id: string) => {
    let found = resources.get(id);
    if (!found) resources.set(id, (found = { id }));
    return found;
  };
  const keys = Object.keys(state.fields).sort();
  for (const key of keys) {
    const entries = state.fields[key];
    if (entries.length === 0) continue;
    const path = JSON.parse(key) as FieldPath;
    const chosen = chosenValue(entries, path[0] === 'resource' ? path[2] : undefined);
    if (path[0] === 'setting') {
      if (chosen !== null) payload[path[1]] = chosen;
    } else if (path[0] === 'resource') {
      // Removal wins over a concurrent edit of the same resource.
      if (path[2] === 'exists') resource(path[1]).exists = entries.some((e) => e.value === false) ? false : chosen;
      else if (chosen !== null) resource(path[1])[path[2]] = chosen;
    } else if (!entries.some((e) => e.value === false) && chosen === true) {
      const target = resource(path[1]);
      const list = Array.isArray(target[path[2]]) ? (target[path[2]] as unknown[]) : (target[path[2]] = []);
      list.push(path[3]);
    }
  }
  if (withCatalog) payload.resourceCatalog = catalogText(resources);
  const vector = Object.fromEntries(Object.keys(state.vector).sort().map((id) => [id, state.vector[id]]));
  payload[MERGE_STATE_KEY] = { vector, fields: Object.fromEntries(keys.map((k) => [k, state.fields[k]])) };
  return payload;
}
