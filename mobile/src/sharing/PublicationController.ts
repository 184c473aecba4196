// Publishing, revising, listing and revoking public shares. Snapshots are sealed here; the backend
// receives ciphertext and owner envelopes only.
import type { OwnedShare, PublicSharePreview, PublicationApi } from './publicationApi';
import { decodeShareKey, encodeShareKey } from './base64url';
import {
  encryptPublicSnapshot, openDescriptor, publicShareUrl, sealDescriptor,
  type PublicSnapshot, type PublicationDescriptor, type RandomBytes,
} from './snapshotFormat';

export const SHARE_LIFETIME_MS = 604_800_000;
export const MAX_SEALED_BYTES = 850_000;
const PREVIEW_TITLE_LENGTH = 200;

/** A listed share with what its owner envelope tells, when it opens on this device. */
export interface ListedShare extends OwnedShare {
  descriptor?: PublicationDescriptor;
  url?: string;
}

export interface PublicationPorts {
  api: PublicationApi;
  keys(): Promise<Uint8Array[]>;
  random: RandomBytes;
  digest(text: string): Promise<string>;
  origin: string;
  previewImage(dataUri: string): Promise<string | undefined>;
  snapshot(documentId: string): Promise<PublicSnapshot>;
  now?: () => number;
}

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

export class PublicationController {
  private queue: Promise<unknown> = Promise.resolve();

  constructor(private readonly ports: PublicationPorts) {}

  // publish, revoke and reconcile run one at a time; a failure does not hold up the next.
  private serial<T>(operation: () => Promise<T>): Promise<T> {
    const run = this.queue.then(operation, operation);
    this.queue = run.catch(() => undefined);
    return run;
  }

  async list(): Promise<ListedShare[]> {
    const [keys, shares] = await Promise.all([this.ports.keys(), this.ports.api.list()]);
    return shares.map((share) => {
      const descriptor = share.ownerEnvelope ? openDescriptor(share.ownerEnvelope, keys) : undefined;
      if (!descriptor) return share;
      return { ...share, descriptor, url: publicShareUrl(this.ports.origin, descriptor.token, decodeShareKey(descriptor.key)) };
    });
  }

  publish(documentId: string, previewEnabled = true): Promise<void> {
    return this.serial(() => this.publishNow(documentId, previewEnabled));
  }

  revoke(shareId: string): Promise<void> {
    return this.serial(() => this.ports.api.revoke(shareId));
  }

  update(share: ListedShare, previewEnabled?: boolean): Promise<void> {
    return this.updateNow(share, previewEnabled);
  }

  /**
   * Revokes shares of trashed documents and brings the other active ones up to date; the first failure is raised
   * at the end. `inTrash` is asked only when there are shares.
   */
  reconcile(allowed: boolean, inTrash: (share: ListedShare) => boolean | Promise<boolean>): Promise<void> {
    return this.serial(async () => {
      const failures: unknown[] = [];
      for (const share of await this.list()) {
        try {
          if (await inTrash(share)) {
            if (share.status === 'active' || share.status === 'reserved') await this.ports.api.revoke(share.id);
          } else if (allowed && share.status === 'active' && share.descriptor) {
            await this.updateNow(share);
          }
        } catch (error) {
          failures.push(error);
        }
      }
      if (failures.length > 0) throw failures[0];
    });
  }

  private async preview(enabled: boolean, snapshot: PublicSnapshot): Promise<PublicSharePreview | null> {
    if (!enabled) return null;
    const document = snapshot.books[0]?.documents[0];
    const preview: PublicSharePreview = { title: (document?.title ?? '').slice(0, PREVIEW_TITLE_LENGTH) };
    const first = document?.assets?.['image-0'];
    if (first) {
      const image = await this.ports.previewImage(first).catch(() => undefined);
      if (image) preview.image = image;
    }
    return preview;
  }

  private async describe(snapshot: PublicSnapshot, base: Pick<PublicationDescriptor, 'previewEnabled' | 'documentId' | 'token' | 'key'>): Promise<PublicationDescriptor> {
    const book = snapshot.books[0];
    const document = book?.documents[0];
    return {
      ...base,
      title: document?.title ?? '',
      bookTitle: book?.title ?? '',
      digest: await this.ports.digest(JSON.stringify(snapshot)),
      sourceUpdatedAt: document?.updatedAt ?? snapshot.createdAt,
      ...(book?.updatedAt ? { bookUpdatedAt: book.updatedAt } : {}),
    };
  }

  private seal(snapshot: PublicSnapshot, key: string): string {
    const sealed = JSON.stringify(encryptPublicSnapshot(snapshot, decodeShareKey(key), this.ports.random));
    if (utf8Length(sealed) > MAX_SEALED_BYTES) throw new Error('PUBLIC_TOO_LARGE');
    return sealed;
  }

  private async publishNow(documentId: string, previewEnabled: boolean): Promise<void> {
    const mine = (await this.list()).filter((share) => share.sourceDocumentId === documentId || share.descriptor?.documentId === documentId);
    const active = mine.find((share) => share.status === 'active');
    if (active) return this.updateNow(active, previewEnabled);
    // Unfinished earlier attempts go; a revoked or expired share stays ended and a new one is made.
    for (const share of mine) if (share.status === 'reserved') await this.ports.api.revoke(share.id).catch(() => undefined);

    const snapshot = await this.ports.snapshot(documentId);
    const descriptor = await this.describe(snapshot, {
      previewEnabled, documentId, token: encodeShareKey(this.ports.random(32)), key: encodeShareKey(this.ports.random(32)),
    });
    const sealed = this.seal(snapshot, descriptor.key);
    const [ownerKey] = await this.ports.keys();
    const now = this.ports.now?.() ?? Date.now();
    const reserved = await this.ports.api.reserve({
      expiresAt: new Date(now + SHARE_LIFETIME_MS).toISOString(),
      sourceDocumentId: documentId,
      shareToken: descriptor.token,
      ownerEnvelope: sealDescriptor(descriptor, ownerKey, this.ports.random),
    });
    try {
      const uploaded = await this.ports.api.upload(reserved.shareId, sealed);
      await this.ports.api.activate(reserved.shareId, uploaded, await this.preview(previewEnabled, snapshot));
    } catch (error) {
      // No half-made share stays behind.
      await this.ports.api.revoke(reserved.shareId).catch(() => undefined);
      throw error;
    }
  }

  private async updateNow(share: ListedShare, previewEnabled?: boolean): Promise<void> {
    const old = share.descriptor;
    if (!old) throw new Error('PUBLIC_KEY_UNAVAILABLE');
    const preview = previewEnabled ?? old.previewEnabled ?? false;
    const snapshot = await this.ports.snapshot(old.documentId);
    const book = snapshot.books[0];
    const sourceTime = book?.documents[0]?.updatedAt ?? snapshot.createdAt;
    // An older copy never replaces a newer publication.
    if (old.sourceUpdatedAt && sourceTime < old.sourceUpdatedAt) return;
    if (old.bookUpdatedAt && book?.updatedAt && book.updatedAt < old.bookUpdatedAt) return;

    const descriptor = await this.describe(snapshot, { previewEnabled: preview, documentId: old.documentId, token: old.token, key: old.key });
    const keys = await this.ports.keys();
    const opensWithFirst = share.ownerEnvelope ? openDescriptor(share.ownerEnvelope, keys.slice(0, 1)) !== undefined : false;
    if (descriptor.digest === old.digest && opensWithFirst && preview === old.previewEnabled) return;
    await this.ports.api.update(share.id, {
      preview: await this.preview(preview, snapshot),
      expectedRevision: share.revision,
      ciphertext: this.seal(snapshot, old.key),
      ownerEnvelope: sealDescriptor(descriptor, keys[0], this.ports.random),
    });
  }
}
