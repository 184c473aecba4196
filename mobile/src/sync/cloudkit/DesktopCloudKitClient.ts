// The page's CloudKit client inside the desktop shell: one method per operation the iCloud provider needs,
// each one call of the shell command `cloudkit_request`.
import { invoke as shellInvoke, isInsideMacShell } from '@/shell';
import { CloudKitError } from './errors';
import {
  type CloudKitAccountStatus, type CloudKitRecord, type CloudKitRecordId, type CloudKitRecordRequest, type CloudKitScope,
  type CloudKitZone, type CloudKitZoneChanges, TAVRIN_SYNC_ZONE,
} from './records';
import { type CloudKitOperation, type InvokeCommand, requestCloudKit } from './request';
import { type CloudKitRetryEnvironment, retryCloudKitRead } from './retry';

/** What the client calls; the defaults are the shell's command and the page's own checks. */
export interface DesktopCloudKitClientOptions {
  readonly invoke?: InvokeCommand;
  /** True inside the desktop shell on a Mac user agent. */
  readonly isNativeModuleAvailable?: () => boolean;
  readonly retry?: CloudKitRetryEnvironment;
}

/** A listener registration that the desktop never calls; `remove` does nothing. */
export interface CloudKitSubscriptionHandle {
  remove(): void;
}

const READS: ReadonlySet<CloudKitOperation> = new Set(['accountStatus', 'userRecordID', 'createZone', 'fetchChanges', 'fetchRecord']);

/**
 * The CloudKit client of the desktop shell. It keeps the container identifier and each zone's change token
 * in memory only (the sync engine's cursor is the durable copy), retries failed reads, and fails with
 * `CloudKitError`; the page never speaks CloudKit itself.
 */
export class DesktopCloudKitClient {
  private containerId = '';
  private readonly tokens = new Map<string, string>();
  private readonly invoke: InvokeCommand;
  private readonly nativeModule: () => boolean;
  private readonly retry: CloudKitRetryEnvironment | undefined;

  constructor(options: DesktopCloudKitClientOptions = {}) {
    this.invoke = options.invoke ?? ((name, args) => shellInvoke(name, args));
    this.nativeModule = options.isNativeModuleAvailable ?? isInsideMacShell;
    this.retry = options.retry;
  }

  /** Sets the container every later request names. */
  configure(containerId: string): void {
    this.containerId = containerId;
  }

  /** True when the page runs inside the desktop shell and the user agent names a Mac. */
  isNativeModuleAvailable(): boolean {
    return this.nativeModule();
  }

  /** The iCloud account's status. */
  async getAccountStatus(): Promise<CloudKitAccountStatus> {
    return (await this.request('accountStatus')) as CloudKitAccountStatus;
  }

  /** The record name of the current user's record. */
  async fetchUserRecordID(): Promise<string> {
    return (await this.request('userRecordID')) as string;
  }

  /** Creates the zone (an existing one is the server's business). */
  async createZone(zoneName: string, _scope: CloudKitScope = 'private'): Promise<CloudKitZone> {
    return (await this.request('createZone', { zoneName })) as CloudKitZone;
  }

  /** The zone's last change token, or null. */
  getZoneChangeToken(zoneName: string, _scope: CloudKitScope = 'private'): string | null {
    return this.tokens.get(this.tokenKey(zoneName)) ?? null;
  }

  /** Stores the zone's change token; null forgets it. */
  setZoneChangeToken(zoneName: string, _scope: CloudKitScope, token: string | null): void {
    if (token === null) this.tokens.delete(this.tokenKey(zoneName));
    else this.tokens.set(this.tokenKey(zoneName), token);
  }

  /**
   * One page of the zone's changes after its stored token; the page's token is stored (an empty one
   * clears it). The list must name exactly one zone ("Tavrin uses a single CloudKit zone").
   */
  async fetchRecordZoneChanges(zoneNames: readonly string[], scope: CloudKitScope = 'private'): Promise<CloudKitZoneChanges> {
    if (zoneNames.length !== 1) throw new Error('Tavrin uses a single CloudKit zone');
    const [zoneName] = zoneNames;
    const page = (await this.request('fetchChanges', { zoneName, token: this.getZoneChangeToken(zoneName, scope) })) as CloudKitZoneChanges;
    this.setZoneChangeToken(zoneName, scope, page.syncToken === '' ? null : page.syncToken);
    return page;
  }

  /** One record with its assets. */
  async fetchRecord(recordType: string, recordName: string, zoneName: string = TAVRIN_SYNC_ZONE, _scope: CloudKitScope = 'private'): Promise<CloudKitRecord> {
    return (await this.request('fetchRecord', { recordType, recordName, zoneName })) as CloudKitRecord;
  }

  /** Saves 1 to 100 records atomically; answers them without assets. Never retried here. */
  async saveRecords(records: readonly CloudKitRecordRequest[], _scope: CloudKitScope = 'private'): Promise<CloudKitRecord[]> {
    return (await this.request('saveRecords', { records })) as CloudKitRecord[];
  }

  /** Deletes attachment records ("blob-" names only). Never retried here. */
  async deleteRecords(records: readonly CloudKitRecordId[], _scope: CloudKitScope = 'private'): Promise<void> {
    await this.request('deleteRecords', { records });
  }

  /** The desktop cannot be told of changes: always "NOT_SUPPORTED". */
  async saveDatabaseSubscription(_scope: CloudKitScope = 'private'): Promise<string> {
    throw new CloudKitError('NOT_SUPPORTED', 'macOS uses foreground CloudKit polling');
  }

  /** Registers a listener that is never called (the desktop polls instead). */
  addSubscriptionListener(_listener: () => void): CloudKitSubscriptionHandle {
    return { remove: () => {} };
  }

  private tokenKey(zoneName: string): string {
    return `${this.containerId}:${zoneName}`;
  }

  // Reads go through the retry policy; writes are made once.
  private request(operation: CloudKitOperation, parameters: Record<string, unknown> = {}): Promise<unknown> {
    const once = () => requestCloudKit(this.invoke, this.containerId, operation, parameters);
    return READS.has(operation) ? retryCloudKitRead(once, this.retry) : once();
  }
}

/** The page's one CloudKit client. */
export const cloudKitClient = new DesktopCloudKitClient();
