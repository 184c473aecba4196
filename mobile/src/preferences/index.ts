// The preferences record: local edits, field-wise merges and the canonical serialisation.
export * from './serializePreferences';
export * from './mergeState';
export * from './preferencesRecord';
