/** The file format version of "tavrin.db", kept in `PRAGMA user_version`. */
export const SYNC_DATABASE_VERSION = 14;

/** Set on every open, before anything else. The browser back-end answers WAL with another journal mode. */
export const DATABASE_PRAGMA_SQL = 'PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;';

// Each object is defined once here; the creation script and the upgrade steps are built from these, so a
// new file and an upgraded one get the same definitions.

/** @internal */ export const SYNC_RECORDS_SQL = `
CREATE TABLE IF NOT EXISTS sync_records (
  replica_key TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  schema_version INTEGER NOT NULL CHECK (schema_version > 0),
  revision INTEGER NOT NULL CHECK (revision > 0),
  change_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  deleted_at TEXT,
  payload_json TEXT,
  pending INTEGER NOT NULL CHECK (pending IN (0, 1)),
  base_provider_version TEXT,
  acknowledged_provider_version TEXT,
  PRIMARY KEY (replica_key, entity_id)
);
CREATE INDEX IF NOT EXISTS sync_records_pending_idx ON sync_records (replica_key, pending, updated_at);
CREATE INDEX IF NOT EXISTS sync_records_change_idx ON sync_records (replica_key, change_id);`;

/** @internal */ export const SYNC_STATE_SQL = `
CREATE TABLE IF NOT EXISTS sync_state (
  replica_key TEXT PRIMARY KEY,
  cursor TEXT
);`;

/** @internal */ export const USER_PREFERENCES_SQL = `
CREATE TABLE IF NOT EXISTS user_preferences (
  id TEXT PRIMARY KEY CHECK (id = 'user-preferences'),
  payload_json TEXT NOT NULL,
  updated_at TEXT NOT NULL
);`;

/** @internal */ export const BOOKS_SQL = `
CREATE TABLE IF NOT EXISTS books (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  cover_attachment_id TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  purge_at TEXT
);`;

// A document may outlive its book row, so book_id has no foreign key.
/** @internal */ export const DOCUMENTS_SQL = `
CREATE TABLE IF NOT EXISTS documents (
  id TEXT PRIMARY KEY,
  book_id TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  purge_at TEXT
);
CREATE INDEX IF NOT EXISTS documents_book_idx ON documents (book_id, updated_at);`;

/** @internal */ export const EDITOR_V2_DRAFTS_SQL = `
CREATE TABLE IF NOT EXISTS editor_v2_drafts (
  replica_key TEXT NOT NULL,
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  revision INTEGER NOT NULL,
  payload_json TEXT NOT NULL,
  PRIMARY KEY (replica_key, document_id)
);`;

/** @internal */ export const EDITOR_V2_REFS_SQL = `
CREATE TABLE IF NOT EXISTS editor_v2_attachment_refs (
  replica_key TEXT NOT NULL,
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  content_hash TEXT NOT NULL,
  PRIMARY KEY (replica_key, document_id, content_hash)
);
CREATE INDEX IF NOT EXISTS editor_v2_attachment_hash_idx ON editor_v2_attachment_refs (content_hash);
CREATE TABLE IF NOT EXISTS editor_v2_recoveries (
  replica_key TEXT NOT NULL,
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  session_id TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  PRIMARY KEY (replica_key, document_id, session_id)
);
CREATE TABLE IF NOT EXISTS editor_v2_recovery_refs (
  replica_key TEXT NOT NULL,
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  session_id TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  PRIMARY KEY (replica_key, document_id, session_id, content_hash)
);
CREATE VIEW IF NOT EXISTS editor_v2_all_attachment_refs AS
  SELECT replica_key, document_id, content_hash FROM editor_v2_attachment_refs
  UNION
  SELECT replica_key, document_id, content_hash FROM editor_v2_recovery_refs;`;

// A missing row means the summary is not computed yet; the triggers drop a row as soon as it is stale.
/** @internal */ export const DOCUMENT_LIST_METADATA_SQL = `
CREATE TABLE IF NOT EXISTS document_list_metadata (
  document_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,
  payload_json TEXT NOT NULL
);
CREATE TRIGGER IF NOT EXISTS document_list_metadata_update AFTER UPDATE OF body ON documents
BEGIN
  DELETE FROM document_list_metadata WHERE document_id = new.id;
END;
CREATE TRIGGER IF NOT EXISTS document_list_metadata_delete AFTER DELETE ON documents
BEGIN
  DELETE FROM document_list_metadata WHERE document_id = old.id;
END;`;

/** @internal */ export const DOCUMENT_BLOCKS_TABLE_SQL = `
CREATE TABLE IF NOT EXISTS document_blocks (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  block_type TEXT NOT NULL CHECK (block_type IN ('paragraph','heading','list','quote','code','image')),
  order_key TEXT NOT NULL,
  content TEXT NOT NULL,
  attributes_json TEXT NOT NULL DEFAULT '{}',
  revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE,
  UNIQUE (document_id, order_key, id)
);`;
/** @internal */ export const DOCUMENT_BLOCKS_INDEX_SQL =
  'CREATE INDEX IF NOT EXISTS document_blocks_document_order_idx ON document_blocks (document_id, deleted_at, order_key, id);';
/** @internal */ export const DOCUMENT_BLOCKS_SQL = `${DOCUMENT_BLOCKS_TABLE_SQL}\n${DOCUMENT_BLOCKS_INDEX_SQL}`;

/** @internal */ export const ATTACHMENTS_SQL = `
CREATE TABLE IF NOT EXISTS attachments (
  content_hash TEXT PRIMARY KEY,
  mime_type TEXT NOT NULL,
  byte_size INTEGER NOT NULL,
  bytes BLOB,
  created_at TEXT NOT NULL,
  pending INTEGER NOT NULL CHECK (pending IN (0, 1)),
  uploaded_at TEXT,
  discarded_at TEXT
);`;

/** @internal */ export const BLOB_UPLOADS_SQL = `
CREATE TABLE IF NOT EXISTS blob_uploads (
  replica_key TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  uploaded_at TEXT NOT NULL,
  PRIMARY KEY (replica_key, content_hash)
);`;

// Snapshots are only ever inserted; they go only when the library is wiped or replaced.
/** @internal */ export const MANUSCRIPT_SNAPSHOTS_SQL = `
CREATE TABLE IF NOT EXISTS manuscript_snapshots (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  payload_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS manuscript_snapshots_document_idx ON manuscript_snapshots (document_id);
CREATE TRIGGER IF NOT EXISTS manuscript_snapshots_immutable BEFORE UPDATE ON manuscript_snapshots
BEGIN
  SELECT RAISE(ABORT, 'Manuscript snapshots are immutable');
END;`;

// document_id holds a document id or a snapshot id, hence no foreign key.
/** @internal */ export const DOCUMENT_ATTACHMENTS_SQL = `
CREATE TABLE IF NOT EXISTS document_attachments (
  document_id TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  position INTEGER NOT NULL,
  PRIMARY KEY (document_id, content_hash)
);`;

/** The writing type a document's stored list summary names, as the library's lists select by it. */
export const LIST_WRITING_TYPE_SQL = "CASE WHEN json_valid(payload_json) THEN json_extract(payload_json, '$.writingType') END";

// The library's lists read the live (or trashed) documents newest first, by book, and by writing type,
// and the trash's purge finds its documents by purge time, without reading the documents' rows, whose
// bodies make them large: counts and the newest rows come from these indexes. `deleted_at` leads, so
// "live" is an equality the newest-first order can follow.
/** @internal */ export const LIBRARY_LIST_INDEXES_SQL = `
CREATE INDEX IF NOT EXISTS documents_deleted_updated_idx ON documents (deleted_at, updated_at, book_id);
CREATE INDEX IF NOT EXISTS documents_deleted_book_idx ON documents (deleted_at, book_id, updated_at);
CREATE INDEX IF NOT EXISTS documents_purge_idx ON documents (purge_at) WHERE purge_at IS NOT NULL;
CREATE INDEX IF NOT EXISTS document_list_metadata_type_idx ON document_list_metadata (${LIST_WRITING_TYPE_SQL});`;

/** The creation script of a new file at version 14; every statement is "CREATE ... IF NOT EXISTS". */
export const SYNC_SCHEMA_SQL = [
  SYNC_RECORDS_SQL,
  SYNC_STATE_SQL,
  USER_PREFERENCES_SQL,
  BOOKS_SQL,
  DOCUMENTS_SQL,
  EDITOR_V2_DRAFTS_SQL,
  EDITOR_V2_REFS_SQL,
  DOCUMENT_LIST_METADATA_SQL,
  DOCUMENT_BLOCKS_SQL,
  ATTACHMENTS_SQL,
  BLOB_UPLOADS_SQL,
  MANUSCRIPT_SNAPSHOTS_SQL,
  DOCUMENT_ATTACHMENTS_SQL,
  LIBRARY_LIST_INDEXES_SQL,
].join('\n');
