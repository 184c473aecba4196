// The backend's share interface, each answer checked against its schema.
import { z } from 'zod';
import { apiRequest, apiFetch } from '@/api';

const isoDateTime = z.string().datetime({ offset: true });
const hexDigest = z.string().regex(/^[0-9a-f]{64}$/);

export const ShareIdSchema = z.string().uuid();
export const PublicSharePreviewSchema = z.object({
  title: z.string().trim().max(200),
  image: z.string().max(90_000).regex(/^data:image\/jpeg;base64,[A-Za-z0-9+/]*={0,2}$/).optional(),
});
export const ReserveShareResponseSchema = z.object({
  data: z.object({ shareId: ShareIdSchema, shareToken: z.string().min(43), objectKey: z.string().min(1), expiresAt: isoDateTime }),
});
export const UploadShareResponseSchema = z.object({
  data: z.object({ manifestHash: hexDigest, ciphertextBytes: z.number().int().positive() }),
});
export const PublicShareResponseSchema = z.object({
  data: z.object({ manifestHash: z.string(), ciphertextBytes: z.number().int().positive(), formatVersion: z.literal(1), expiresAt: isoDateTime }),
});
export const OwnedShareSchema = z.object({
  id: ShareIdSchema,
  sourceDocumentId: z.string().uuid().nullable(),
  ownerEnvelope: z.string().nullable(),
  revision: z.number().int(),
  status: z.enum(['reserved', 'active', 'revoked', 'expired']),
  expiresAt: z.string(),
});
export const OwnedSharesResponseSchema = z.object({
  data: z.object({ items: z.array(OwnedShareSchema), nextCursor: z.string().nullable() }),
});

export type PublicSharePreview = z.infer<typeof PublicSharePreviewSchema>;
export type OwnedShare = z.infer<typeof OwnedShareSchema>;
export type ReservedShare = z.infer<typeof ReserveShareResponseSchema>['data'];
export type UploadedShare = z.infer<typeof UploadShareResponseSchema>['data'];

export interface ReserveShareRequest {
  expiresAt: string;
  sourceDocumentId?: string;
  shareToken?: string;
  ownerEnvelope?: string;
}

export interface UpdateShareRequest {
  preview: PublicSharePreview | null;
  expectedRevision: number;
  ciphertext: string;
  ownerEnvelope: string;
}

/** The share operations the publication controller uses. */
export interface PublicationApi {
  list(): Promise<OwnedShare[]>;
  reserve(request: ReserveShareRequest): Promise<ReservedShare>;
  upload(shareId: string, sealed: string): Promise<UploadedShare>;
  activate(shareId: string, uploaded: UploadedShare, preview: PublicSharePreview | null): Promise<void>;
  update(shareId: string, request: UpdateShareRequest): Promise<z.infer<typeof PublicShareResponseSchema>['data']>;
  revoke(shareId: string): Promise<void>;
}

const json = (body: unknown): RequestInit => ({ method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
const sharePath = (id: string) => `/api/v1/shares/${encodeURIComponent(id)}`;

export const publicationApi: PublicationApi = {
  async list() {
    const items: OwnedShare[] = [];
    let cursor: string | null = null;
    do {
      const path: string = cursor === null ? '/api/v1/shares' : `/api/v1/shares?cursor=${encodeURIComponent(cursor)}`;
      const page = OwnedSharesResponseSchema.parse(await apiRequest(path, { cache: 'no-store' }));
      items.push(...page.data.items);
      cursor = page.data.nextCursor;
    } while (cursor !== null);
    return items;
  },
  async reserve(request) {
    return ReserveShareResponseSchema.parse(await apiRequest('/api/v1/shares', json(request))).data;
  },
  async upload(shareId, sealed) {
    const answer = await apiRequest(`${sharePath(shareId)}/content`, {
      method: 'PUT', headers: { 'content-type': 'application/octet-stream' }, body: sealed,
    });
    return UploadShareResponseSchema.parse(answer).data;
  },
  async activate(shareId, uploaded, preview) {
    await apiFetch(`${sharePath(shareId)}/publish`, json({ ...uploaded, preview, formatVersion: 1 }));
  },
  async update(shareId, request) {
    return PublicShareResponseSchema.parse(await apiRequest(`${sharePath(shareId)}/revisions`, json(request))).data;
  },
  async revoke(shareId) {
    await apiFetch(`${sharePath(shareId)}/revoke`, { method: 'POST' });
  },
};
