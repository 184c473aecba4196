import {
  BLOB_UPLOADS_SQL, DOCUMENT_BLOCKS_INDEX_SQL, DOCUMENT_BLOCKS_TABLE_SQL, DOCUMENT_LIST_METADATA_SQL, EDITOR_V2_DRAFTS_SQL, EDITOR_V2_REFS_SQL,
  LIBRARY_LIST_INDEXES_SQL, MANUSCRIPT_SNAPSHOTS_SQL, USER_PREFERENCES_SQL,
} from './schema';

/** One step of the upgrade chain: a script that ends by recording its own version. */
export interface UpgradeStep {
  /** The version the file has once this step has run. */
  version: number;
  /** The step's script, including its "PRAGMA user_version". */
  sql: string;
}

function step(version: number, sql: string): UpgradeStep {
  return { version, sql: `${sql.trim()}\nPRAGMA user_version = ${version};` };
}

// Purge times are written in the application's ISO form (milliseconds and Z), not datetime()'s
// "YYYY-MM-DD HH:MM:SS": times are compared as text, and a blank sorts before "T" on the same day.
const STEP_6 = `
ALTER TABLE books ADD COLUMN purge_at TEXT;
ALTER TABLE documents ADD COLUMN purge_at TEXT;
UPDATE books SET purge_at = strftime('%Y-%m-%dT%H:%M:%fZ', deleted_at, '+30 days') WHERE deleted_at IS NOT NULL AND purge_at IS NULL;
UPDATE documents SET purge_at = strftime('%Y-%m-%dT%H:%M:%fZ', deleted_at, '+30 days') WHERE deleted_at IS NOT NULL AND purge_at IS NULL;`;

// Every body becomes its document's mirror block, unless the document has blocks already. The ids of those
// documents are set aside first: a copy whose query reads the table it fills has SQLite stage every row (every
// body) in a temporary table before inserting. The secondary index is built once the blocks are in, not kept up
// to date row by row.
const STEP_7 = `
${DOCUMENT_BLOCKS_TABLE_SQL}
CREATE TEMP TABLE upgrade_blocked_documents AS SELECT DISTINCT document_id FROM main.document_blocks;
INSERT INTO document_blocks (id, document_id, block_type, order_key, content, attributes_json, revision, created_at, updated_at, deleted_at)
  SELECT 'legacy:' || d.id, d.id, 'paragraph', 'a0', d.body, '{}', 1, d.created_at, d.updated_at, d.deleted_at
  FROM documents d
  WHERE d.id NOT IN (SELECT document_id FROM temp.upgrade_blocked_documents);
DROP TABLE temp.upgrade_blocked_documents;
${DOCUMENT_BLOCKS_INDEX_SQL}`;

/** The upgrade steps 3 to 14, in the order they run; a file runs every step above its stored version. */
export const UPGRADE_STEPS: readonly UpgradeStep[] = [
  step(3, 'ALTER TABLE attachments ADD COLUMN uploaded_at TEXT;\nALTER TABLE attachments ADD COLUMN discarded_at TEXT;'),
  step(4, BLOB_UPLOADS_SQL),
  step(5, ''),
  step(6, STEP_6),
  step(7, STEP_7),
  step(8, "ALTER TABLE books ADD COLUMN description TEXT NOT NULL DEFAULT '';"),
  step(9, USER_PREFERENCES_SQL),
  step(10, MANUSCRIPT_SNAPSHOTS_SQL),
  step(11, DOCUMENT_LIST_METADATA_SQL),
  step(12, EDITOR_V2_DRAFTS_SQL),
  step(13, EDITOR_V2_REFS_SQL),
  step(14, LIBRARY_LIST_INDEXES_SQL),
];
