import { CloudKitError } from './errors';

/** The shell's command call: resolves with the command's result, rejects with its error text. */
export type InvokeCommand = (name: string, args: Record<string, unknown>) => Promise<unknown>;

/** The CloudKit operations the bridge performs. */
export type CloudKitOperation =
  | 'accountStatus'
  | 'userRecordID'
  | 'createZone'
  | 'fetchChanges'
  | 'fetchRecord'
  | 'saveRecords'
  | 'deleteRecords';

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function rejectionText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

/**
 * One call of `cloudkit_request`: answers the reply's `value`, or throws `CloudKitError` — with
 * "MODULE_UNAVAILABLE" and the rejection's text when the shell refused the call or is absent, and
 * with the reply's own code, message and retry-after when CloudKit failed.
 */
export async function requestCloudKit(
  invoke: InvokeCommand,
  containerId: string,
  operation: CloudKitOperation,
  parameters: Record<string, unknown> = {},
): Promise<unknown> {
  let reply: unknown;
  try {
    reply = await invoke('cloudkit_request', { request: { ...parameters, containerId, operation } });
  } catch (reason) {
    throw new CloudKitError('MODULE_UNAVAILABLE', rejectionText(reason));
  }
  // The reply comes from the native side: check its shape before trusting it.
  if (!isObject(reply) || typeof reply.ok !== 'boolean') {
    throw new CloudKitError('UNKNOWN', 'Invalid CloudKit response');
  }
  if (reply.ok) return reply.value ?? null;
  const error = isObject(reply.error) ? reply.error : {};
  const code = typeof error.code === 'string' ? error.code : 'UNKNOWN';
  const message = typeof error.message === 'string' ? error.message : '';
  const retryAfter = typeof error.retryAfterSeconds === 'number' ? error.retryAfterSeconds : undefined;
  throw new CloudKitError(code, message, retryAfter);
}
