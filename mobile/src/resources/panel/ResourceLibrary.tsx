import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { SegmentedControl } from '@/kit/SegmentedControl';
import { StateNotice } from '@/kit/StateNotice';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { useResponsiveLayout } from '@/layout/responsiveLayout';
import { DESKTOP_SIZE } from '@/overlay';
import type { DocumentRecord } from '@/records';
import { type Resource, useResourceDocuments, useResources } from '@/resources/catalog';
import { bookPassword } from '@/security/stores';
import { useSync } from '@/sync';
import { ResourceFormDialog } from './ResourceFormDialog';
import { ResourceList } from './ResourceList';
import { writingTypesOf } from './resourceRow';
import { ResourceMetadata } from './ResourceMetadata';
import {
  AddResourceSheet, BookChooserSheet, CatalogToolsSheet, ConnectedBooksSheet, DocumentChooserSheet, RemoveResourceDialog,
} from './ResourceSheets';
import { ResourceViewer } from './ResourceViewer';
import { useResourceForm } from './useResourceForm';
import { type ResourceSource, shownSelection, visibleResources } from './visibleResources';

/** How long a notice stays, in ms. */
export const NOTICE_MS = 3000;

/** What the compact panel reports for the editor to keep with its writing session. */
export interface ResourcePanelPosition {
  readonly resourceId?: string;
  readonly resourceScroll: number;
}

/** Props of `ResourceLibrary`. */
export interface ResourceLibraryProps {
  compact?: boolean;
  initialResourceId?: string;
  /** Shows one book's resources only; its book filter cannot change. */
  fixedBookId?: string;
  viewportHeight?: number;
  restored?: ResourcePanelPosition;
  onChange?(position: ResourcePanelPosition): void;
}

type Mode = 'list' | 'view' | 'metadata';
type Sheet = 'add' | 'tools' | 'book' | 'document' | 'connected' | 'remove';

/** The height of the compact viewer: the given one, else the window's less 320, between 180 and 600. */
export function compactPanelHeight(viewportHeight: number | undefined, windowHeight: number): number {
  return viewportHeight ?? Math.min(600, Math.max(180, windowHeight - 320));
}

/** The resources panel: filters, list, viewer and details, with the sheets that add, edit and remove entries. */
export function ResourceLibrary({ compact = false, initialResourceId, fixedBookId, viewportHeight, restored, onChange }: ResourceLibraryProps) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const layout = useResponsiveLayout();
  const resources = useResources(bookPassword);
  const library = useResourceDocuments(bookPassword);
  const { ready } = useSync();
  const wide = layout.viewportWidth >= DESKTOP_SIZE && !compact;

  const [mode, setMode] = useState<Mode>(initialResourceId !== undefined ? 'view' : 'list');
  const [bookId, setBookId] = useState<string | undefined>(fixedBookId);
  const [source, setSource] = useState<ResourceSource>('all');
  const [search, setSearch] = useState('');
  const [favoritesOnly, setFavoritesOnly] = useState(false);
  const [selectedId, setSelectedId] = useState<string | undefined>(initialResourceId ?? restored?.resourceId);
  const [sheet, setSheet] = useState<Sheet | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const report = useRef(onChange);
  report.current = onChange;

  useEffect(() => {
    if (notice === null) return undefined;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  // Before sync is ready the models answer nothing yet, which is not an empty catalogue.
  const loaded = ready && !library.loading && !resources.loading;
  const view = useMemo(() => ({
    bookIds: new Set(library.books.map((book) => book.id)),
    availableBookIds: new Set(library.availableBooks.map((book) => book.id)),
    documentTitles: new Map(library.documents.map((document) => [document.id, document.title])),
    locale: i18n.resolvedLanguage,
  }), [library.books, library.availableBooks, library.documents, i18n.resolvedLanguage]);
  const writingTypes = useMemo(() => writingTypesOf(library.documents), [library.documents]);
  const visible = useMemo(
    () => (!ready || library.loading ? [] : visibleResources(resources.items, view, { bookId, source, search, favoritesOnly })),
    [ready, library.loading, resources.items, view, bookId, source, search, favoritesOnly],
  );
  const shownId = shownSelection(visible, selectedId, wide);
  const selected = visible.find((item) => item.id === shownId);

  // A selection that loading or a filter hid is dropped, and the narrow layout shows the list again.
  useEffect(() => {
    if (loaded && selectedId !== undefined && !visible.some((item) => item.id === selectedId)) {
      setSelectedId(undefined);
      setMode('list');
    }
  }, [loaded, selectedId, visible]);

  const select = useCallback((resource: Resource) => {
    setSelectedId(resource.id);
    setMode('view');
    report.current?.({ resourceId: resource.id, resourceScroll: 0 });
  }, []);
  const backToList = useCallback(() => {
    setSelectedId(undefined);
    setMode('list');
    report.current?.({ resourceId: undefined, resourceScroll: 0 });
  }, []);
  const reportScroll = useCallback((top: number) => {
    if (shownId !== undefined) report.current?.({ resourceId: shownId, resourceScroll: top });
  }, [shownId]);

  const form = useResourceForm({
    add: (kind, title, address, notes, book) => resources.add({ kind, title, address, notes, bookId: book }),
    update: resources.update,
  }, bookId, resources.busy);
  const disabled = resources.busy || resources.loading;
  // A sheet shows the failure of its own last action only.
  const [sheetFailed, setSheetFailed] = useState(false);
  const failed = sheetFailed && resources.error !== null && !resources.busy;
  const open = (name: Sheet) => {
    setSheetFailed(false);
    setSheet(name);
  };
  const close = () => setSheet(null);
  const settle = (done: unknown) => {
    if (done === false) setSheetFailed(true);
    else close();
    return done !== false;
  };
  const books = library.availableBooks;
  const bookTitle = (id: string) => library.books.find((book) => book.id === id)?.title;

  const addFile = async (drive: boolean) => settle(await resources.add({ kind: 'file', title: '', bookId, drive }));
  const runAndClose = async (operation: () => Promise<boolean>) => settle(await operation());
  const addDocument = async (document: DocumentRecord) => {
    const result = await resources.addDocument(document.id);
    if (settle(result)) setNotice(t(result === 'existing' ? 'resourceReferences.exists' : 'resourceReferences.added'));
  };
  const synchronize = async () => {
    if (await resources.synchronize()) setNotice(t('resources.synced', { count: resources.items.length }));
  };
  const remove = async () => {
    if (selected !== undefined && settle(await resources.remove(selected.id))) backToList();
  };
  const relink = selected?.kind === 'file' ? () => void resources.relink(selected.id) : undefined;
  const chooserDocuments = library.documents.filter((document) => view.availableBookIds.has(document.bookId) && (bookId === undefined || document.bookId === bookId));

  const sheets = (
    <>
      <AddResourceSheet visible={sheet === 'add'} busy={resources.busy} failed={failed} driveAvailable={resources.driveAvailable} onClose={close}
        onDocument={() => open('document')} onFile={() => void addFile(false)} onRestoreDrive={() => void runAndClose(resources.restoreDrive)}
        onNote={() => { close(); form.openAdd('note'); }} onLink={() => { close(); form.openAdd('link'); }} onTools={() => open('tools')} />
      <CatalogToolsSheet visible={sheet === 'tools'} disabled={disabled} failed={failed} driveAvailable={resources.driveAvailable} onClose={close}
        onDriveFile={() => void addFile(true)} onBackup={() => void runAndClose(resources.backupDrive)} onRestore={() => void runAndClose(resources.restoreDrive)}
        onExport={() => void runAndClose(resources.exportCatalog)} onImport={() => void runAndClose(resources.importCatalog)} />
      <BookChooserSheet visible={sheet === 'book'} books={books} selectedId={bookId} onClose={close}
        onChoose={(id) => { setBookId(id); setSelectedId(undefined); close(); }} />
      <DocumentChooserSheet visible={sheet === 'document'} documents={chooserDocuments} books={library.books} busy={resources.busy} failed={failed} onClose={close}
        onChoose={(document) => void addDocument(document)} />
      <ConnectedBooksSheet visible={sheet === 'connected'} resource={selected} books={books} busy={resources.busy} failed={failed} onClose={close}
        onToggle={(id, attach) => { if (selected) void resources.link(selected, id, attach).then((done) => setSheetFailed(!done)); }} />
      <RemoveResourceDialog visible={sheet === 'remove'} busy={resources.busy} failed={failed} onClose={close} onRemove={() => void remove()} />
      <ResourceFormDialog form={form} />
    </>
  );
  const noticeView = notice !== null ? (
    <div role="status" data-testid="resources-notice" style={{ padding: '8px 16px', borderRadius: 12, background: colors.inverseSurface }}>
      <AppText style={{ color: colors.inverseOnSurface }}>{notice}</AppText>
    </div>
  ) : null;

  // The editor's compact panel with an entry open: the viewer alone, at the height the editor leaves it.
  if (compact && selected !== undefined) {
    const height = compactPanelHeight(viewportHeight, layout.viewportHeight);
    return (
      <div data-testid="resource-library" style={{ display: 'flex', flexDirection: 'column', height, minHeight: 0 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
          <IconButton icon="arrow-left" accessibilityLabel={t('resources.backToList')} onPress={backToList} />
          <AppText style={{ flex: 1, fontWeight: 600, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
            {selected.kind === 'document' ? t('resources.backToList') : selected.title}
          </AppText>
        </div>
        {resources.error !== null ? <AppText role="alert" className="text-sm" style={{ color: colors.error }}>{t('resources.error')}</AppText> : null}
        <ResourceViewer key={selected.id} resource={selected} fill onRelink={relink}
          restoredScroll={restored?.resourceId === selected.id ? restored.resourceScroll : undefined} onScrollChange={reportScroll} />
        {sheets}
      </div>
    );
  }

  const count = visible.length;
  const listColumn = (
    <section aria-label={t('resources.title')} style={{ display: 'flex', flexDirection: 'column', gap: 12, minHeight: 0, flex: wide ? '1 1 33%' : 1, minWidth: wide ? 320 : 0 }}>
      <div style={{ display: 'flex', alignItems: 'baseline', gap: 8 }}>
        <AppText as="h2" style={{ margin: 0, fontSize: 18, fontWeight: 600 }}>{t('resources.title')}</AppText>
        <AppText className="text-sm" data-testid="resource-count" style={{ color: colors.onSurfaceVariant }}>{count}</AppText>
      </div>
      <CoachmarkTarget id="resourceGuide.book">
        <Button label={bookId === undefined ? t('resourceReferences.allBooks') : bookTitle(bookId) ?? t('resourceReferences.allBooks')} variant="secondary" icon="book"
          disabled={fixedBookId !== undefined} onPress={() => open('book')} fullWidth />
      </CoachmarkTarget>
      <CoachmarkTarget id="resourceGuide.source">
        <SegmentedControl label={t('resourceReferences.source')} value={source} onChange={setSource} options={[
          { value: 'all', label: t('resourceReferences.all') },
          { value: 'document', label: t('resourceReferences.documents') },
          { value: 'attachment', label: t('resourceReferences.attachments') },
        ]} />
      </CoachmarkTarget>
      <div style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
        <div style={{ flex: 1 }}>
          <TextField label={t('resources.search')} hideLabel placeholder={t('resources.search')} prefixIcon="search" value={search} onChangeText={setSearch} compact type="search" />
        </div>
        <span data-testid="resources-favorites-only" data-on={favoritesOnly} style={{ display: 'inline-flex' }}>
          <IconButton icon={favoritesOnly ? 'favorite-filled' : 'favorite'} accessibilityLabel={t('resources.favorites')}
            iconColor={favoritesOnly ? colors.primary : undefined} onPress={() => setFavoritesOnly((value) => !value)} />
        </span>
      </div>
      {resources.error !== null && !resources.busy && resources.items.length === 0 && !resources.loading ? (
        <StateNotice kind="error" compact icon="warning" colors={colors} title={t('resources.error')} actionLabel={t('reading.retry')} onAction={resources.retry} />
      ) : !loaded ? (
        <div role="progressbar" aria-busy="true" aria-label={t('reading.loading')} style={{ padding: 24 }}>
          <AppText style={{ color: colors.onSurfaceVariant, textAlign: 'center' }}>{t('reading.loading')}</AppText>
        </div>
      ) : count === 0 ? (
        <AppText as="p" data-testid="resources-empty" style={{ color: colors.onSurfaceVariant, textAlign: 'center', padding: 24 }}>{t('resources.empty')}</AppText>
      ) : (
        <ResourceList items={visible} selectedId={shownId} compact={compact} writingTypes={writingTypes} onSelect={select} />
      )}
      {resources.error !== null && resources.items.length > 0 ? (
        <AppText role="alert" className="text-sm" style={{ color: colors.error }}>{t('resources.error')}</AppText>
      ) : null}
    </section>
  );

  const detailMode: Mode = mode === 'list' ? 'view' : mode;
  const modeControl = (
    <SegmentedControl label={t('resources.title')} value={detailMode === 'metadata' ? 'metadata' : 'view'} onChange={(value) => setMode(value)} compact options={[
      { value: 'view', label: t('resourceReferences.view') },
      { value: 'metadata', label: t('resourceReferences.info') },
    ]} />
  );
  const detail = selected === undefined ? (
    <AppText as="p" style={{ color: colors.onSurfaceVariant, textAlign: 'center', padding: 24 }}>{t('resources.selectHint')}</AppText>
  ) : detailMode === 'view' ? (
    <ResourceViewer key={selected.id} resource={selected} fill onRelink={relink} />
  ) : (
    <div style={{ overflowY: 'auto', minHeight: 0, flex: 1, display: 'flex', flexDirection: 'column', gap: 16, paddingRight: 4 }}>
      <section style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        <AppText as="h3" className="text-sm" style={{ margin: 0, fontWeight: 600 }}>{t('resourceReferences.connectedBooks')}</AppText>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('resourceReferences.unlinkHint')}</AppText>
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
          {books.filter((book) => selected.bookIds.includes(book.id)).map((book) => (
            <Button key={book.id} label={t('resourceReferences.unlinkBook', { title: book.title })} variant="secondary" size="sm" icon="unlink"
              disabled={resources.busy} onPress={() => void resources.link(selected, book.id, false)} />
          ))}
        </div>
        <div><Button label={t('resources.connectBook')} variant="ghost" icon="plus" onPress={() => open('connected')} /></div>
      </section>
      <ResourceMetadata key={selected.id} resource={selected} update={resources.updateMetadata} onRelink={relink}
        onEdit={() => form.openEdit(selected)} onRemove={() => open('remove')} />
    </div>
  );
  const detailColumn = (
    <section aria-label={selected?.title ?? t('resources.selectHint')} data-testid="resource-detail"
      style={{ display: 'flex', flexDirection: 'column', gap: 12, minHeight: 0, flex: wide ? '2 1 67%' : 1, minWidth: 0 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        {wide ? null : <IconButton icon="arrow-left" accessibilityLabel={t('resources.backToList')} onPress={backToList} />}
        <AppText style={{ flex: 1, fontWeight: 600, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{selected?.title ?? ''}</AppText>
        {selected !== undefined ? modeControl : null}
      </div>
      {detail}
    </section>
  );
  const showDetailOnly = !wide && mode !== 'list' && selected !== undefined;

  return (
    <div data-testid="resource-library" style={{ display: 'flex', flexDirection: 'column', gap: 12, flex: 1, minHeight: 0, height: compact ? undefined : '100%' }}>
      {showDetailOnly ? null : (
        <div style={{ display: 'flex', gap: 8 }}>
          <CoachmarkTarget id="resources.add">
            <Button label={t('resources.addAction')} icon="plus" disabled={disabled} onPress={() => open('add')} />
          </CoachmarkTarget>
          <Button label={t('resources.syncAction')} variant="secondary" icon="refresh" disabled={disabled} onPress={() => void synchronize()} />
        </div>
      )}
      {noticeView}
      <div style={{ display: 'flex', gap: 24, flex: 1, minHeight: 0 }}>
        {showDetailOnly ? detailColumn : listColumn}
        {wide ? detailColumn : null}
      </div>
      {sheets}
    </div>
  );
}
