// Loads and opens a public share: the sealed content by token, the key from the address fragment.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { apiBaseUrl } from '@/api';
import { preferencesStorage, type StringStore } from '@/storage';
import { decodeShareKey, isShareKeyText } from '../base64url';
import { decryptPublicSnapshot, type PublicSnapshot, type SealedSnapshot } from '../snapshotFormat';
import { acceptShareRevision } from './shareRevisions';

export const PUBLIC_SHARE_RELOAD_MS = 60_000;

/** Message keys of the reasons a share is not shown. */
const INVALID_ADDRESS = 'appMessages.message040';
const NO_KEY = 'appMessages.message041';
const ENDED = 'appMessages.message042';
const UNABLE_TO_OPEN = 'appMessages.message043';
const UNREACHABLE = 'publicReader.networkError';

/** Why a share could not be shown: the message key of the reason. */
export class PublicShareFailure extends Error {
  constructor(readonly messageKey: string) {
    super(messageKey);
    this.name = 'PublicShareFailure';
  }

  /** True when the service could not be reached: the text already shown stays. */
  get unreachable(): boolean {
    return this.messageKey === UNREACHABLE;
  }
}

/** The key text: the address fragment without its "#". */
export function getPublicShareFragment(): string {
  return typeof window === 'undefined' ? '' : window.location.hash.replace(/^#/, '');
}

/**
 * The sealed envelope of a share, fetched without any authorization from the service at `base`. Throws a
 * `PublicShareFailure`: ended for 404 and 410, unreachable for any other failure of the request, and unable to
 * open for a body that is not JSON (the service answered, with something that is no share).
 */
export async function downloadPublicShare(token: string, base: string = apiBaseUrl): Promise<SealedSnapshot> {
  let text: string;
  try {
    const response = await fetch(`${base}/public/v1/shares/${encodeURIComponent(token)}/content`, {
      headers: { accept: 'application/octet-stream' }, cache: 'no-store', credentials: 'omit',
    });
    if (!response.ok) throw new PublicShareFailure(response.status === 404 || response.status === 410 ? ENDED : UNREACHABLE);
    text = await response.text();
  } catch (error) {
    throw error instanceof PublicShareFailure ? error : new PublicShareFailure(UNREACHABLE);
  }
  try {
    return JSON.parse(text) as SealedSnapshot;
  } catch {
    throw new PublicShareFailure(UNABLE_TO_OPEN);
  }
}

/**
 * Downloads, opens and checks one share: the token's form, the key text, the content, its seal and rules, and
 * that it is no older than the revision this device has shown (kept in `seen`). Throws a `PublicShareFailure`.
 */
export async function openPublicShare(
  token: string,
  keyText: string,
  base: string = apiBaseUrl,
  seen: StringStore = preferencesStorage,
): Promise<PublicSnapshot> {
  if (!isShareKeyText(token)) throw new PublicShareFailure(INVALID_ADDRESS);
  if (keyText === '') throw new PublicShareFailure(NO_KEY);
  const sealed = await downloadPublicShare(token, base);
  try {
    const snapshot = decryptPublicSnapshot(sealed, decodeShareKey(keyText));
    await acceptShareRevision(token, snapshot, seen);
    return snapshot;
  } catch {
    throw new PublicShareFailure(UNABLE_TO_OPEN);
  }
}

export interface PublicShareState {
  snapshot: PublicSnapshot | null;
  error: string;
  loading: boolean;
}

/** Opens the share (from the service at `base`) now, every minute and whenever the window regains focus; answers the last outcome. */
export function usePublicShare(token: string, base: string = apiBaseUrl): PublicShareState {
  const { t } = useTranslation();
  const [state, setState] = useState<{ snapshot: PublicSnapshot | null; error: string }>({ snapshot: null, error: '' });
  const running = useRef(false);
  const current = useRef(token);
  current.current = token;

  const load = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    const asked = token;
    try {
      const snapshot = await openPublicShare(token, getPublicShareFragment(), base);
      if (current.current === asked) setState({ snapshot, error: '' });
    } catch (error) {
      const failure = error instanceof PublicShareFailure ? error : new PublicShareFailure(UNABLE_TO_OPEN);
      if (current.current !== asked) return;
      const message = t(failure.messageKey);
      // A reload that cannot reach the service leaves the text already shown in place; an ended share or
      // content that no longer opens replaces it.
      if (failure.unreachable) setState((shown) => (shown.snapshot ? shown : { snapshot: null, error: message }));
      else setState({ snapshot: null, error: message });
    } finally {
      running.current = false;
    }
  }, [token, base, t]);

  useEffect(() => {
    let live = true;
    setState({ snapshot: null, error: '' });
    const run = () => { if (live) void load(); };
    run();
    const timer = setInterval(run, PUBLIC_SHARE_RELOAD_MS);
    window.addEventListener('focus', run);
    return () => {
      live = false;
      clearInterval(timer);
      window.removeEventListener('focus', run);
    };
  }, [load]);

  return { ...state, loading: state.snapshot === null && state.error === '' };
}
