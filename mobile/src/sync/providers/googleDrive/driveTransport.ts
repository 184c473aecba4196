// Requests to the Drive API with a bearer token: a 30-second limit each, one retry with a renewed token
// after a 401, and every failure as a `SyncError`.
import { SyncError } from '../../errors';
import type { ConnectionStatus } from '../../providerContract';
import { driveAnswerError } from './driveErrors';

/** Google's public API host. */
export const GOOGLE_API_ORIGIN = 'https://www.googleapis.com';
/** The limit of one request. */
export const DRIVE_REQUEST_TIMEOUT_MS = 30_000;

/** What the provider needs of the Drive authorization. */
export interface GoogleDriveAuthorization {
  getConnectionStatus(): Promise<ConnectionStatus>;
  connect(): Promise<{ accountId: string; email?: string }>;
  disconnect(): Promise<void>;
  getAccessToken(): Promise<string>;
  /** A renewed token, given the one that failed. */
  refreshAccessToken(previous: string): Promise<string>;
}

/** A request: method, address, headers and body; the token is added by the transport. */
export interface DriveRequest {
  readonly method?: string;
  readonly url: string;
  readonly headers?: Record<string, string>;
  readonly body?: string;
}

/** Sends Drive requests for one authorization over one fetch. */
export class DriveTransport {
  constructor(
    private readonly auth: GoogleDriveAuthorization,
    private readonly fetchImpl: typeof fetch,
  ) {}

  /** The answer's JSON; an unparsable answer is corrupt data. */
  json<T>(request: DriveRequest): Promise<T> {
    return this.send(request, async (response) => {
      const text = await response.text();
      try {
        return JSON.parse(text) as T;
      } catch (error) {
        throw new SyncError('corrupt-remote-data', 'Google Drive returned invalid JSON', undefined, error);
      }
    });
  }

  /** The answer's bytes. */
  bytes(request: DriveRequest): Promise<Uint8Array> {
    return this.send(request, async (response) => new Uint8Array(await response.arrayBuffer()));
  }

  /** The answer itself, its body unread. */
  response(request: DriveRequest): Promise<Response> {
    return this.send(request, async (response) => response);
  }

  /**
   * Runs a request under the deadline (reading the answer included) with the current token, and once
   * more with a renewed token after a 401.
   */
  private async send<T>(request: DriveRequest, read: (response: Response) => Promise<T>): Promise<T> {
    const token = await this.auth.getAccessToken();
    const first = await this.attempt(request, token, read);
    if (first.ok) return first.value;
    if (first.status !== 401) throw first.error;
    const renewed = await this.auth.refreshAccessToken(token);
    const second = await this.attempt(request, renewed, read);
    if (second.ok) return second.value;
    throw second.error;
  }

  private async attempt<T>(
    request: DriveRequest,
    token: string,
    read: (response: Response) => Promise<T>,
  ): Promise<{ ok: true; value: T } | { ok: false; status: number; error: SyncError }> {
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, DRIVE_REQUEST_TIMEOUT_MS);
    try {
      const response = await this.fetchImpl(request.url, {
        method: request.method ?? 'GET',
        headers: { ...request.headers, Authorization: `Bearer ${token}` },
        ...(request.body === undefined ? {} : { body: request.body }),
        signal: controller.signal,
      });
      if (!response.ok) return { ok: false, status: response.status, error: await driveAnswerError(response) };
      return { ok: true, value: await read(response) };
    } catch (error) {
      if (timedOut) throw new SyncError('network-unavailable', 'Google Drive request timed out', undefined, error);
      if (error instanceof SyncError) throw error;
      throw new SyncError('network-unavailable', 'Google Drive could not be reached', undefined, error);
    } finally {
      clearTimeout(timer);
    }
  }
}
