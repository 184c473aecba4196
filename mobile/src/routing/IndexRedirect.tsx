import { useEffect, useState } from 'react';
import { Navigate } from 'react-router';
import { useLocalContent } from '@/content';
import { getStoredIdentity } from '@/identity';
import { resolveResumeTarget } from './resumeTarget';
import { localWritingSessionStore } from './writingSession';

/** The index route: renders nothing until it knows where the writer left off, then redirects there. */
export function IndexRedirect() {
  const content = useLocalContent();
  const [target, setTarget] = useState<string | null>(null);
  useEffect(() => {
    let mounted = true;
    void resolveResumeTarget({
      getStoredIdentity,
      readSession: (id) => localWritingSessionStore.read(id),
      clearSession: (id) => localWritingSessionStore.clear(id),
      documentExists: async (documentId) => (await (await content.getRepository()).getDocument(documentId)) !== undefined,
    }).then((path) => {
      if (mounted) setTarget(path);
    });
    return () => {
      mounted = false;
    };
  }, [content]);
  return target === null ? null : <Navigate to={target} replace />;
}
