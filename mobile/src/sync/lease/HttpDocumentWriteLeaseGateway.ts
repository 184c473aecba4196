import type { z } from 'zod';
import { apiRequest } from '@/api';
import {
  type EditLeaseHeartbeatResponse, EditLeaseHeartbeatResponseSchema, EditLeaseParamsSchema, type EditLeaseResponse,
  EditLeaseResponseSchema, EditLeaseTokenRequestSchema,
} from './leaseSchemas';

/** The backend's write-lease operations for one document of one library. */
export interface DocumentWriteLeaseGateway {
  acquire(libraryId: string, documentId: string, signal?: AbortSignal): Promise<EditLeaseResponse>;
  heartbeat(libraryId: string, documentId: string, fencingToken: number, signal?: AbortSignal): Promise<EditLeaseHeartbeatResponse>;
  release(libraryId: string, documentId: string, fencingToken: number, signal?: AbortSignal): Promise<void>;
}

/** Sends an authenticated backend request and answers its parsed JSON body (the API client's `apiRequest`). */
export type BackendRequester = (path: string, init: RequestInit) => Promise<unknown>;

function leasePath(libraryId: string, documentId: string): string {
  EditLeaseParamsSchema.parse({ libraryId, documentId });
  return `/api/v1/libraries/${encodeURIComponent(libraryId)}/documents/${encodeURIComponent(documentId)}/write-lease`;
}

function data<Schema extends z.ZodType>(schema: Schema, answer: unknown): z.infer<Schema> {
  const wrapped = typeof answer === 'object' && answer !== null ? (answer as { data?: unknown }).data : undefined;
  return schema.parse(wrapped);
}

function tokenInit(method: string, fencingToken: number, signal: AbortSignal | undefined): RequestInit {
  return {
    method,
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(EditLeaseTokenRequestSchema.parse({ fencingToken })),
    signal,
  };
}

/** The write-lease endpoints of the backend, reached with the device's authorization. */
export class HttpDocumentWriteLeaseGateway implements DocumentWriteLeaseGateway {
  constructor(private readonly request: BackendRequester = (path, init) => apiRequest(path, init)) {}

  async acquire(libraryId: string, documentId: string, signal?: AbortSignal): Promise<EditLeaseResponse> {
    return data(EditLeaseResponseSchema, await this.request(leasePath(libraryId, documentId), { method: 'POST', signal }));
  }

  async heartbeat(libraryId: string, documentId: string, fencingToken: number, signal?: AbortSignal): Promise<EditLeaseHeartbeatResponse> {
    const answer = await this.request(leasePath(libraryId, documentId), tokenInit('PUT', fencingToken, signal));
    return data(EditLeaseHeartbeatResponseSchema, answer);
  }

  async release(libraryId: string, documentId: string, fencingToken: number, signal?: AbortSignal): Promise<void> {
    await this.request(leasePath(libraryId, documentId), tokenInit('DELETE', fencingToken, signal));
  }
}

/** The shared gateway over the application's backend client. */
export const documentWriteLeaseGateway: DocumentWriteLeaseGateway = new HttpDocumentWriteLeaseGateway();
