// What the sync engine uses of the library's content store. The application hands the engine its content
// store factory, so the engine never reaches up into the store's own module.

/** A staged image that is no longer needed, and whether this replica uploaded its bytes. */
export interface AttachmentCleanupCandidate {
  readonly contentHash: string;
  readonly remoteUploaded: boolean;
}

/** The content store operations of one library replica that sync calls. */
export interface SyncContentStore {
  purgeExpiredTrash(cutoff: string): Promise<void>;
  extendTrashRetention(days: number, now?: string): Promise<void>;
  listAttachmentCleanupCandidates(cutoff: string): Promise<AttachmentCleanupCandidate[]>;
  deleteStagedAttachment(contentHash: string): Promise<void>;
  discardUnreferencedAttachment(contentHash: string, time?: string): Promise<void>;
  getAttachmentContent(contentHash: string): Promise<{ bytes: Uint8Array; mimeType: string } | undefined>;
  hasAttachmentContent(contentHash: string): Promise<boolean>;
  /** The distinct attachment hashes whose bytes must be held locally before the library changes cloud. */
  listAttachmentHashesForCloudSwitch(): Promise<string[]>;
  saveAttachment(bytes: Uint8Array, mimeType: string): Promise<unknown>;
  getBook(bookId: string): Promise<{ readonly coverAttachmentId?: string } | undefined>;
  getSnapshot(options: { metadataOnly: true }): Promise<{ books: readonly unknown[]; documents: readonly unknown[]; attachments: readonly unknown[] }>;
}
