import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { ExportFormat } from '@/export';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { SettingsRow } from '@/kit/SettingsRow';
import { Button } from '@/kit/Button';
import { BookPickerSheet } from '@/library/book/BookPickerSheet';
import { ExportSheet } from '@/library/book/ExportSheet';
import type { Reading } from '@/library/book/useReading';
import { ResponsiveDialog } from '@/overlay/Modal';
import { PublicPublishing } from '@/publishing/PublicPublishing';
import { routes } from '@/routing/routes';
import { DocumentResourceAction } from './DocumentResourceAction';

const noLocks: ReadonlySet<string> = new Set();
type Sheet = 'menu' | 'move' | 'export' | 'publish' | null;

/** The document menu and the sheets it opens: edit, resources, move, share, publish, export and delete. */
export function DocumentMenu({ open, onClose, reading, document }: {
  open: boolean;
  onClose(): void;
  reading: Reading;
  document: { id: string; title: string; bookId: string };
}) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [sheet, setSheet] = useState<Sheet>(null);
  const current: Sheet = sheet ?? (open ? 'menu' : null);
  const close = () => {
    setSheet(null);
    onClose();
  };
  const title = document.title.trim() || t('reading.untitled');
  const data = reading.data;
  return (
    <>
      <ResponsiveDialog visible={current === 'menu'} title={title} icon="vertical-dots" onClose={close}>
        <div>
          <CoachmarkTarget id="storySettings.edit"><SettingsRow label={t('reading.edit')} icon="pen-underline" onPress={() => {
            close();
            navigate(routes.editNote(document.id));
          }} /></CoachmarkTarget>
          <DocumentResourceAction document={document} />
          <CoachmarkTarget id="storySettings.move"><SettingsRow label={t('reading.move')} icon="move" onPress={() => setSheet('move')} /></CoachmarkTarget>
          <CoachmarkTarget id="storySettings.share"><SettingsRow label={t('reading.share')} icon="share" onPress={() => {
            close();
            void reading.share(document.id);
          }} /></CoachmarkTarget>
          <CoachmarkTarget id="storySettings.publish"><SettingsRow label={t('publicPublishing.title')} icon="public" onPress={() => setSheet('publish')} /></CoachmarkTarget>
          <CoachmarkTarget id="storySettings.export"><SettingsRow label={t('reading.export')} icon="download" onPress={() => setSheet('export')} /></CoachmarkTarget>
          <CoachmarkTarget id="storySettings.delete"><SettingsRow label={t('reading.delete')} icon="delete" last onPress={() => {
            close();
            reading.remove('document', document.id, () => navigate(routes.book(document.bookId), { replace: true }));
          }} /></CoachmarkTarget>
          <div style={{ padding: 12 }}><Button label={t('reading.cancel')} variant="ghost" onPress={close} /></div>
        </div>
      </ResponsiveDialog>
      <BookPickerSheet visible={current === 'move'} books={data?.books ?? []} lockedBookIds={noLocks} currentBookId={document.bookId}
        busy={reading.busy} onClose={close} onChoose={async (bookId) => {
          if (bookId === document.bookId || (await reading.move(document.id, bookId))) close();
        }} />
      {current === 'publish' ? <PublicPublishing documentId={document.id} onClose={close} /> : null}
      <ExportSheet visible={current === 'export'} busy={reading.busy} onClose={close} onExport={async (format: ExportFormat) => {
        if (await reading.export(format, [document.id], title)) close();
      }} />
    </>
  );
}
