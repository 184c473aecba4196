import { z } from 'zod';

const fencingToken = z.number().int().positive();
const isoTime = z.iso.datetime({ offset: true });

/** The ids of a lease request: the library and the document, both UUIDs. */
export const EditLeaseParamsSchema = z.object({ libraryId: z.uuid(), documentId: z.uuid() });

/** The body of a heartbeat or a release. */
export const EditLeaseTokenRequestSchema = z.object({ fencingToken });

/** An acquire answer: granted with its fencing token and expiry, or blocked until a time. */
export const EditLeaseResponseSchema = z.discriminatedUnion('status', [
  z.object({ status: z.literal('acquired'), fencingToken, expiresAt: isoTime }),
  z.object({ status: z.literal('blocked'), retryAfter: isoTime }),
]);

/** A heartbeat answer: the lease's fencing token and its new expiry. */
export const EditLeaseHeartbeatResponseSchema = z.object({ fencingToken, expiresAt: isoTime });

/** An acquire answer. */
export type EditLeaseResponse = z.infer<typeof EditLeaseResponseSchema>;
/** A heartbeat answer. */
export type EditLeaseHeartbeatResponse = z.infer<typeof EditLeaseHeartbeatResponseSchema>;
