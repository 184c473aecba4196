import { useMemo, useRef, type ReactNode } from 'react';
import { defaultManuscriptServices, ManuscriptServicesContext, type ManuscriptServices } from '@/editor/manuscript';
import { exportWriting } from '@/export';
import { useSync } from '@/sync/context/SyncProvider';

/**
 * Gives every editor and reading view the application's manuscript services: pictures this device lacks
 * are downloaded through sync, and a document exports under its own title. One object for the whole
 * session, since editors keep the services they started with.
 */
export function ApplicationManuscriptServices({ children }: { children: ReactNode }) {
  const { downloadAttachments } = useSync();
  const download = useRef(downloadAttachments);
  download.current = downloadAttachments;
  const services = useMemo<ManuscriptServices>(() => ({
    ...defaultManuscriptServices,
    async downloadAttachments(hashes) {
      await download.current(hashes);
    },
    exportDocument: (format, document) => exportWriting(format, [document], document.title),
  }), []);
  return <ManuscriptServicesContext.Provider value={services}>{children}</ManuscriptServicesContext.Provider>;
}
