import { check, isNonEmptyText } from './checks';

/** The image types the library stores. */
export const ALLOWED_IMAGE_MIME_TYPES = ['image/jpeg', 'image/png', 'image/gif', 'image/webp'] as const;

/** An image type the library stores. */
export type ImageMimeType = (typeof ALLOWED_IMAGE_MIME_TYPES)[number];

/** A stored image, identified by the SHA-256 of its bytes. */
export interface Attachment {
  readonly id: string;
  readonly contentHash: string;
  readonly mimeType: string;
  readonly byteSize: number;
  readonly createdAt: string;
}

/** Payload of an "attachments.image/v1" record, keys in hash order. */
export interface AttachmentPayload {
  contentHash: string;
  mimeType: string;
  byteSize: number;
}

/** Checks an attachment before it is written; the first broken rule throws. */
export function assertAttachment(attachment: Attachment): void {
  check(attachment.id === attachment.contentHash, 'Attachment id must equal its content hash');
  check((ALLOWED_IMAGE_MIME_TYPES as readonly string[]).includes(attachment.mimeType), 'Unsupported image MIME type');
  check(Number.isSafeInteger(attachment.byteSize) && attachment.byteSize >= 1, 'Attachment size must be positive');
  check(isNonEmptyText(attachment.createdAt), 'Attachment creation time is required');
}

/** The attachment's record payload. */
export function attachmentPayload(attachment: Attachment): AttachmentPayload {
  return { contentHash: attachment.contentHash, mimeType: attachment.mimeType, byteSize: attachment.byteSize };
}
