import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal, ResponsiveDialog } from '@/overlay/Modal';
import type { Book, DocumentRecord } from '@/records';
import type { Resource } from '@/resources/catalog';
import { SheetAction } from './SheetAction';

/** The failure of the sheet's last action, where the writer is looking. */
function SheetError({ failed }: { failed: boolean }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return failed ? <AppText as="p" role="alert" className="text-sm" style={{ color: colors.error, margin: '4px 16px' }}>{t('resources.error')}</AppText> : null;
}

/** The add sheet: a document reference, a file, a Drive restore, a note, a link or the catalogue tools. */
export function AddResourceSheet({ visible, busy, failed, driveAvailable, onDocument, onFile, onRestoreDrive, onNote, onLink, onTools, onClose }: {
  visible: boolean;
  busy: boolean;
  failed: boolean;
  driveAvailable: boolean;
  onDocument(): void;
  onFile(): void;
  onRestoreDrive(): void;
  onNote(): void;
  onLink(): void;
  onTools(): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  return (
    <ResponsiveDialog visible={visible} title={t('resources.add')} description={t('resources.addHint')} icon="plus" onClose={onClose} dismissible={!busy}>
      <div style={{ display: 'flex', flexDirection: 'column' }}>
        <CoachmarkTarget id="resourceGuide.addDocument">
          <SheetAction label={t('resourceReferences.add')} hint={t('resourceReferences.live')} icon="text-note" disabled={busy} onPress={onDocument} />
        </CoachmarkTarget>
        <CoachmarkTarget id="resourceAdd.file">
          <SheetAction label={t('resources.addFile')} hint={t('resources.addFileHint')} icon="file-export" disabled={busy} testId="resource-add-file" onPress={onFile} />
        </CoachmarkTarget>
        {driveAvailable ? (
          <SheetAction label={t('resources.importDrive')} hint={t('resources.importDriveHint')} icon="google-drive" disabled={busy} onPress={onRestoreDrive} />
        ) : null}
        <CoachmarkTarget id="resourceAdd.note">
          <SheetAction label={t('resources.addNote')} icon="pen" disabled={busy} onPress={onNote} />
        </CoachmarkTarget>
        <CoachmarkTarget id="resourceAdd.link">
          <SheetAction label={t('resources.addLink')} icon="link" disabled={busy} onPress={onLink} />
        </CoachmarkTarget>
        <SheetAction label={t('resources.catalogTools')} icon="storage" disabled={busy} onPress={onTools} />
        <SheetError failed={failed} />
        <div style={{ display: 'flex', justifyContent: 'flex-end', paddingTop: 8 }}>
          <Button label={t('common.actions.cancel')} variant="ghost" disabled={busy} onPress={onClose} />
        </div>
      </div>
    </ResponsiveDialog>
  );
}

/** The catalogue tools: Drive upload, backup and restore while Drive is the sync provider; export and import always. */
export function CatalogToolsSheet({ visible, disabled, failed, driveAvailable, onDriveFile, onBackup, onRestore, onExport, onImport, onClose }: {
  visible: boolean;
  disabled: boolean;
  failed: boolean;
  driveAvailable: boolean;
  onDriveFile(): void;
  onBackup(): void;
  onRestore(): void;
  onExport(): void;
  onImport(): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <ResponsiveDialog visible={visible} title={t('resources.catalogTools')} description={t('resources.storageHint')} icon="storage" onClose={onClose} dismissible={!disabled}>
      <div style={{ display: 'flex', flexDirection: 'column' }}>
        {driveAvailable ? (
          <>
            <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant, margin: '0 16px 8px' }}>{t('resources.driveHint')}</AppText>
            <SheetAction label={t('resources.addDriveFile')} icon="google-drive-export" disabled={disabled} onPress={onDriveFile} />
            <SheetAction label={t('resources.backupDrive')} icon="backup" disabled={disabled} onPress={onBackup} />
            <SheetAction label={t('resources.restoreDrive')} icon="download" disabled={disabled} onPress={onRestore} />
          </>
        ) : null}
        <SheetAction label={t('resources.exportCatalog')} hint={t('resources.exportCatalogHint')} icon="file-save" disabled={disabled} onPress={onExport} />
        <SheetAction label={t('resources.importCatalog')} hint={t('resources.importCatalogHint')} icon="download" disabled={disabled} onPress={onImport} />
        <SheetError failed={failed} />
      </div>
    </ResponsiveDialog>
  );
}

/** The book filter: all books or one available book. */
export function BookChooserSheet({ visible, books, selectedId, onChoose, onClose }: {
  visible: boolean;
  books: readonly Book[];
  selectedId?: string;
  onChoose(bookId: string | undefined): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  return (
    <ResponsiveDialog visible={visible} title={t('resourceReferences.chooseBook')} icon="book" onClose={onClose}>
      <div style={{ display: 'flex', flexDirection: 'column' }}>
        <SheetAction label={t('resourceReferences.allBooks')} icon="book-stand" selected={selectedId === undefined} onPress={() => onChoose(undefined)} />
        {books.map((book) => (
          <SheetAction key={book.id} label={book.title} icon="book" selected={selectedId === book.id} onPress={() => onChoose(book.id)} />
        ))}
      </div>
    </ResponsiveDialog>
  );
}

/** The documents a reference may be made to, titled, each with its book. */
export function DocumentChooserSheet({ visible, documents, books, busy, failed, onChoose, onClose }: {
  visible: boolean;
  documents: readonly DocumentRecord[];
  books: readonly Book[];
  busy: boolean;
  failed: boolean;
  onChoose(document: DocumentRecord): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const titles = new Map(books.map((book) => [book.id, book.title]));
  return (
    <ResponsiveDialog visible={visible} title={t('resourceReferences.chooseDocument')} icon="text-note" onClose={onClose} dismissible={!busy}>
      <div style={{ display: 'flex', flexDirection: 'column', maxHeight: '60vh', overflowY: 'auto' }}>
        {documents.length === 0 ? (
          <AppText as="p" style={{ color: colors.onSurfaceVariant, textAlign: 'center', padding: 16 }}>{t('resourceReferences.noDocuments')}</AppText>
        ) : documents.map((document) => (
          <SheetAction key={document.id} label={document.title.trim() || t('reading.untitled')} hint={titles.get(document.bookId)} icon="text-note"
            disabled={busy} onPress={() => onChoose(document)} />
        ))}
        <SheetError failed={failed} />
      </div>
    </ResponsiveDialog>
  );
}

/** The available books, marked when the entry is attached; a press attaches or detaches. */
export function ConnectedBooksSheet({ visible, resource, books, busy, failed, onToggle, onClose }: {
  visible: boolean;
  resource?: Resource;
  books: readonly Book[];
  busy: boolean;
  failed: boolean;
  onToggle(bookId: string, attach: boolean): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  return (
    <ResponsiveDialog visible={visible} title={t('resources.connectBook')} icon="book" onClose={onClose}>
      <div style={{ display: 'flex', flexDirection: 'column' }}>
        {books.map((book) => {
          const attached = resource?.bookIds.includes(book.id) ?? false;
          return <SheetAction key={book.id} label={book.title} icon="book" selected={attached} disabled={busy} onPress={() => onToggle(book.id, !attached)} />;
        })}
        <SheetError failed={failed} />
      </div>
    </ResponsiveDialog>
  );
}

/** Asks before an entry leaves the catalogue and every book. */
export function RemoveResourceDialog({ visible, busy, failed, onRemove, onClose }: { visible: boolean; busy: boolean; failed: boolean; onRemove(): void; onClose(): void }) {
  const { t } = useTranslation();
  return (
    <Modal visible={visible} destructive icon="delete" title={t('resourceReferences.removeEverywhere')} description={t('resourceReferences.removalHint')}
      onClose={onClose} dismissible={!busy} compact>
      <SheetError failed={failed} />
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
        <Button label={t('common.actions.cancel')} variant="ghost" disabled={busy} onPress={onClose} />
        <Button label={t('resources.remove')} variant="danger" loading={busy} onPress={onRemove} />
      </div>
    </Modal>
  );
}
