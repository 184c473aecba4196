// Loads and opens a public share: the sealed content by token, the key from the address fragment.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { apiBaseUrl } from '@/api';
import { decodeShareKey, isShareKeyText } from '../base64url';
import { decryptPublicSnapshot, type PublicSnapshot, type SealedSnapshot } from '../snapshotFormat';

export const PUBLIC_SHARE_RELOAD_MS = 60_000;

class DownloadError extends Error {
  constructor(readonly status: number | undefined) {
    super('download failed');
  }
}

/** The key text: the address fragment without its "#". */
export function getPublicShareFragment(): string {
  return typeof window === 'undefined' ? '' : window.location.hash.replace(/^#/, '');
}

/** The sealed envelope of a share, fetched without any authorization. */
export async function downloadPublicShare(token: string): Promise<SealedSnapshot> {
  let response: Response;
  try {
    response = await fetch(`${apiBaseUrl}/public/v1/shares/${encodeURIComponent(token)}/content`, {
      headers: { accept: 'application/octet-stream' }, cache: 'no-store', credentials: 'omit',
    });
  } catch {
    throw new DownloadError(undefined);
  }
  if (!response.ok) throw new DownloadError(response.status);
  return JSON.parse(await response.text()) as SealedSnapshot;
}

export interface PublicShareState {
  snapshot: PublicSnapshot | null;
  error: string;
  loading: boolean;
}

/** Opens the share now, every minute and whenever the window regains focus; answers the last outcome. */
export function usePublicShare(token: string): PublicShareState {
  const { t } = useTranslation();
  const [state, setState] = useState<{ snapshot: PublicSnapshot | null; error: string }>({ snapshot: null, error: '' });
  const running = useRef(false);
  const current = useRef(token);
  current.current = token;

  const load = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    const asked = token;
    const finish = (next: { snapshot: PublicSnapshot | null; error: string }) => {
      if (current.current === asked) setState(next);
    };
    try {
      if (!isShareKeyText(token)) throw new Error(t('appMessages.message040'));
      const keyText = getPublicShareFragment();
      if (keyText === '') throw new Error(t('appMessages.message041'));
      let sealed: SealedSnapshot;
      try {
        sealed = await downloadPublicShare(token);
      } catch (error) {
        const status = error instanceof DownloadError ? error.status : undefined;
        throw new Error(status === 404 || status === 410 ? t('appMessages.message042') : t('publicReader.networkError'));
      }
      let snapshot: PublicSnapshot;
      try {
        snapshot = decryptPublicSnapshot(sealed, decodeShareKey(keyText));
      } catch {
        throw new Error(t('appMessages.message043'));
      }
      finish({ snapshot, error: '' });
    } catch (error) {
      const message = (error instanceof Error && error.message) || t('appMessages.message043');
      // A reload that cannot reach the service leaves the text already shown in place; an ended
      // share or content that no longer opens replaces it.
      if (message === t('publicReader.networkError')) {
        if (current.current === asked) setState((shown) => (shown.snapshot ? shown : { snapshot: null, error: message }));
        return;
      }
      finish({ snapshot: null, error: message });
    } finally {
      running.current = false;
    }
  }, [token, t]);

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
