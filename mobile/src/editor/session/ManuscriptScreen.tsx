import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { goBack } from '@/routing/historyTrail';
import { routes } from '@/routing/routes';
import { DictationBar, useProseV2Dictation } from '@/dictation';
import { WritingAssistant } from '@/editor/assistant';
import { useProseV2DesktopWindow } from '@/editor/desktop/useProseV2DesktopWindow';
import { useEditorContent } from '@/editor/editorContent';
import { type ManuscriptDraft, useProseV2Manuscript } from '@/editor/manuscript';
import { type ProseSnapshot, type SurfaceIdentity, newSessionEpoch } from '@/editor/prose';
import type { BookCharacter, ManuscriptSnapshot } from '@/records';
import { CheckpointStatusStore, ProseSurface } from '@/editor/surface';
import { CharacterPopover } from '@/editor/characters';
import { ManuscriptArchive, useManuscriptVersions } from '@/editor/versions';
import { AlignmentPicker, ListPicker, type ToolRect, WritingToolbar, proseToolLabels } from '@/editor/toolbar';
import { PositionSourcesContext, type ProsePosition, useProsePosition } from '@/editor/viewport';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { useDesktopLayout, useResponsiveLayout } from '@/layout/responsiveLayout';
import { EditorResourcesPanel, useEditorResources } from '@/resources/panel';
import { fileSaveFeedbackKey } from '@/export';
import { useOptionalTheme } from '@/theme/ThemeContext';
import { PreviewDirectionPicker } from '@/editor/reading';
import { AdoptDialog } from './AdoptDialog';
import { ExportDialog } from './ExportDialog';
import { SessionBookPicker } from './SessionBookPicker';
import { openExternalLink } from './externalLinks';
import { DictationToolButton } from './DictationToolButton';
import { DraftLocation, ManuscriptStatistics, OnSaved, SaveRetry, SavingHeader } from './checkpointViews';
import { useProseV2Assistant } from './useProseV2Assistant';
import { useProseV2Bridge } from './useProseV2Bridge';
import { useProseV2Presentation } from './useProseV2Presentation';

/** The time the draft's document was last stored: its projection's, else the original's. */
const documentTime = (draft: ManuscriptDraft) => (draft.document ?? draft.original).updatedAt;

/**
 * The writing screen of one draft: header with the save state, the editor surface wired to the draft's
 * controller, the saved position, and the writing-session record that lets "/" come back here.
 */
export function ManuscriptScreen({ draft, isNew = false, sourceChanged = false, onReload }: {
  draft: ManuscriptDraft;
  /** The document was not stored when the session began: its address learns it once it is. */
  isNew?: boolean;
  /** The document given to the session differs from the one the draft began from. */
  sourceChanged?: boolean;
  /** Reads the entry again, so that a recovery kept by a conflict review is offered at once. */
  onReload?(): void;
}) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const getStore = useEditorContent();
  const sources = useContext(PositionSourcesContext);
  const [identity] = useState<SurfaceIdentity>(() => ({ documentId: draft.documentId, surfaceId: 'body', sessionEpoch: newSessionEpoch() }));
  const manuscript = useProseV2Manuscript(draft);
  const position = useProsePosition(draft.documentId, documentTime(draft));
  const recordPosition = position.record;
  const bridge = useProseV2Bridge(identity);
  // The bridge object is new on every render; dictation keeps one controller per sending function.
  const sendCommand = bridge.send;
  const dictationBridge = useMemo(() => ({ send: sendCommand }), [sendCommand]);
  const dictation = useProseV2Dictation(dictationBridge);
  const latestManuscript = useRef<typeof manuscript | null>(null);
  const savedBody = useCallback(() => latestManuscript.current?.currentDocument().body ?? '', []);
  const assistant = useProseV2Assistant(bridge, draft.documentId, savedBody);
  const [aiRequest, setAIRequest] = useState<{ id: number; prompt: string } | null>(null);
  const [surfaceStatus] = useState(() => new CheckpointStatusStore());
  const [bookTitle, setBookTitle] = useState<string | null>(null);
  const [characters, setCharacters] = useState<readonly BookCharacter[]>([]);
  // Raised when the character popover closes, so the book's characters are read again.
  const [charactersRead, setCharactersRead] = useState(0);
  const [linkNotice, setLinkNotice] = useState('');
  const [preview, setPreview] = useState(false);
  const [activeMarks, setActiveMarks] = useState<readonly string[]>([]);
  const [picker, setPicker] = useState<{ kind: 'align' | 'list'; anchor: ToolRect; captureId: string } | null>(null);
  const [bookPicker, setBookPicker] = useState(false);
  const [bookSaving, setBookSaving] = useState(false);
  const [adopting, setAdopting] = useState(false);
  const [interaction, setInteraction] = useState(0);
  const [archiveOpen, setArchiveOpen] = useState(false);
  // The capture the character popover inserts its speaker at, while it is open.
  const [characterCapture, setCharacterCapture] = useState<string | null>(null);
  const [versionBusy, setVersionBusy] = useState(false);
  // The document action waiting for the archive to close, and the version restored meanwhile.
  const archiveWaiter = useRef<((snapshot: ProseSnapshot | null) => void) | null>(null);
  const restored = useRef<ProseSnapshot | null>(null);
  const versions = useManuscriptVersions(draft.documentId, archiveOpen);
  const lastPosition = useRef<ProsePosition | null>(null);
  const theme = useOptionalTheme();
  const colors = useThemeColors();
  const dark = theme?.colorScheme === 'dark';
  const presentation = useProseV2Presentation();
  const { typography } = presentation;
  const japanese = i18n.resolvedLanguage === 'ja';
  const { mode, usesNavigationRail: wide } = useResponsiveLayout();
  const desktop = useDesktopLayout();
  const latest = useRef(manuscript);
  latest.current = manuscript;
  latestManuscript.current = manuscript;

  const bookId = manuscript.currentDocumentInfo().bookId;
  useEffect(() => {
    let live = true;
    void getStore().then((store) => store.getBook?.(bookId)).then((book) => {
      if (!live) return;
      setBookTitle(book?.title ?? null);
      setCharacters(book?.characters ?? []);
    }).catch(() => undefined);
    return () => {
      live = false;
    };
  }, [getStore, bookId, charactersRead]);

  // The position and the writing-session record, both under the document's current time.
  const record = useCallback(async (at: ProsePosition) => {
    const current = latest.current;
    if (!current.persisted) return;
    const { bookId, updatedAt } = current.currentDocumentInfo();
    await recordPosition(at, updatedAt).catch(() => undefined);
    const identityId = await sources.identity().catch(() => null);
    if (identityId === null) return;
    await sources.writeResume(identityId, {
      documentId: draft.documentId, bookId, documentUpdatedAt: updatedAt,
      proseSelection: { anchor: at.anchor, head: at.head }, editorScroll: at.scrollTop,
    }).catch(() => undefined);
  }, [draft.documentId, sources, recordPosition]);

  // A checkpoint names the text its surface started from, so one from before a conflict is never saved over the text taken then.
  const { onCheckpoint: saveCheckpoint, generation } = manuscript;
  const onCheckpoint = useCallback((snapshot: ProseSnapshot) => saveCheckpoint(snapshot, generation), [saveCheckpoint, generation]);

  const onPositionChange = useCallback((at: ProsePosition) => {
    lastPosition.current = at;
    return record(at);
  }, [record]);

  // Every save gives the document a new time, so the position is recorded again under it. A surface whose
  // checkpoint failed (a full disk, say) keeps showing the failure after the draft stored its text (tried again on
  // its own, or by the writer's retry): it checkpoints again to learn that it is stored.
  const recordSaved = useCallback(() => {
    if (lastPosition.current !== null) void record(lastPosition.current);
    if (surfaceStatus.get() === 'error') void sendCommand({ kind: 'flush' }).catch(() => undefined);
  }, [record, surfaceStatus, sendCommand]);

  const flushAndSave = useCallback(async (): Promise<boolean> => {
    const flushed = await bridge.send({ kind: 'flush' });
    if (!flushed.applied) return false;
    try {
      await latest.current.save();
      return true;
    } catch {
      return false;
    }
  }, [bridge]);

  // Full screen and resizing keep the caret while nothing is open over the editor.
  useProseV2DesktopWindow(bridge, !preview && picker === null && !bookPicker && !adopting && !archiveOpen && characterCapture === null);

  const chooseBook = useCallback(async (nextBookId: string) => {
    setBookSaving(true);
    try {
      await latest.current.updateMetadata({ bookId: nextBookId });
      await latest.current.save();
      setBookPicker(false);
    } catch {
      // The picker stays open; the save state shows the failure.
    } finally {
      setBookSaving(false);
    }
  }, []);

  // The writer's text is kept as a recovery, then the entry is read again and offers it beside the saved version.
  const reviewConflict = useCallback(async () => {
    const captured = await bridge.send({ kind: 'capture' });
    if (!captured.applied || !captured.capture) return;
    try {
      await latest.current.keepRecovery(captured.capture.snapshot);
      onReload?.();
    } catch {
      // Nothing was reloaded: the writer's text stays in the editor.
    }
  }, [bridge, onReload]);

  const onFormat = useCallback(async (tool: string, anchor?: ToolRect) => {
    if ((tool === 'align' || tool === 'list') && anchor !== undefined) {
      const captured = await bridge.send({ kind: 'capture' });
      if (captured.applied && captured.capture) setPicker({ kind: tool, anchor, captureId: captured.capture.id });
      return;
    }
    void bridge.send({ kind: 'tool', text: tool });
  }, [bridge]);

  // The choice runs once the picker has gone, so the restored selection is not taken away again.
  const choose = useCallback((text: string) => {
    const open = picker;
    setPicker(null);
    if (open) requestAnimationFrame(() => void bridge.send({ kind: 'tool', text, captureId: open.captureId }));
  }, [bridge, picker]);

  const closePicker = useCallback(() => {
    const open = picker;
    setPicker(null);
    if (open) void bridge.send({ kind: 'focus', captureId: open.captureId });
  }, [bridge, picker]);

  const onToolState = useCallback(({ marks }: { marks: string[] }) => {
    setActiveMarks((current) => (current.join() === marks.join() ? current : marks));
  }, []);

  const labels = useMemo(() => ({
    ...proseToolLabels((key) => t(key)),
    Dictation: t('editor.dictation.start', { locale: dictation.locale }),
    Bold: t('editor.actions.bold'),
    Italic: t('editor.actions.italic'),
    'Text color': t('editorV2Draft.textColor'),
    Highlight: t('editor.actions.highlight'),
    Undo: t('editor.actions.historyUndo'),
    Redo: t('editor.actions.historyRedo'),
    Preview: t('editor.actions.preview'),
    'Retry save': t('reading.retry'),
    'Editor v2 body': t('reading.body'),
    'Editor v2 tools': t('reading.body'),
    'Editor v2 preview': t('editor.actions.preview'),
    'Save status': t('reading.save'),
    imageCaption: t('editor.actions.imageClip'),
    imageCaptionPlaceholder: t('editor.actions.imageClipPlaceholder'),
    saved: t('reading.saved'),
    saving: t('reading.saving'),
    pending: t('reading.saving'),
    error: t('editorV2Draft.readError'),
  }), [t, dictation.locale]);

  // The export request holds the action's snapshot until the dialog closes, which answers the action.
  const [exportRequest, setExportRequest] = useState<{ snapshot: ProseSnapshot; closed(): void } | null>(null);
  const synchronized = manuscript.synchronized;
  const documentActions = useMemo(
    () => ['Export', 'AI', 'Character', 'Resources', ...(dictation.available ? ['Dictation'] : []), ...(synchronized ? ['Versions', 'Archive'] : [])],
    [dictation.available, synchronized],
  );
  const resources = useEditorResources(draft.documentId, bookId);
  const toggleResources = resources.toggle;
  const dictationPhase = dictation.phase;
  const { start: startDictation, finish: finishDictation } = dictation;
  const onDocumentAction = useCallback(async (name: string, snapshot: ProseSnapshot): Promise<ProseSnapshot | null> => {
    if (name === 'AI') setAIRequest({ id: Date.now(), prompt: '' });
    if (name === 'Resources') toggleResources();
    if (name === 'Export') return new Promise<null>((resolve) => setExportRequest({ snapshot, closed: () => resolve(null) }));
    if (name === 'Dictation') {
      if (dictationPhase === 'listening') finishDictation();
      else startDictation();
    }
    if (name === 'Character') {
      void bridge.send({ kind: 'capture' }).then((captured) => {
        if (captured.applied && captured.capture) setCharacterCapture(captured.capture.id);
      });
      return null;
    }
    if (name !== 'Versions' && name !== 'Archive') return null;
    // The editor's text is stored before the archive reads it; the restored version comes back when it closes.
    await latest.current.onCheckpoint(snapshot, latest.current.generation);
    archiveWaiter.current?.(null);
    restored.current = null;
    setArchiveOpen(true);
    return new Promise((resolve) => {
      archiveWaiter.current = resolve;
    });
  }, [dictationPhase, startDictation, finishDictation, bridge, toggleResources]);

  const insertCharacter = useCallback(async (alias: string) => {
    const captureId = characterCapture;
    if (captureId === null) return;
    const inserted = await bridge.send({ kind: 'character', text: alias, captureId });
    if (!inserted.applied) return;
    setCharacterCapture(null);
    setCharactersRead((count) => count + 1);
    void bridge.send({ kind: 'focus', captureId });
  }, [bridge, characterCapture]);

  const closeArchive = useCallback(() => {
    setArchiveOpen(false);
    archiveWaiter.current?.(restored.current);
    archiveWaiter.current = null;
    restored.current = null;
  }, []);

  // One archive, rename or restore at a time; the list is read again after each.
  const versionAction = useCallback(async (action: () => Promise<unknown>): Promise<boolean> => {
    setVersionBusy(true);
    try {
      await action();
      return true;
    } finally {
      setVersionBusy(false);
      versions.reload();
    }
  }, [versions]);
  const heading = {
    title: manuscript.title,
    titleLabel: t('editor.placeholders.title'),
    titlePlaceholder: t('editor.placeholders.title'),
    bodyPlaceholder: t('editor.placeholders.body'),
    bookTitle: bookTitle ?? t('editor.actions.selectBook'),
    bookLabel: t('editor.actions.selectBook'),
    statistics: <ManuscriptStatistics manuscript={manuscript} />,
    storageNote: t(synchronized ? 'editorV2Draft.shared' : 'editorV2Draft.localOnly'),
    muted: colors.onSurfaceVariant,
    ...(typography.headingFontFamily ? { headingFontFamily: typography.headingFontFamily } : {}),
    ...(synchronized ? {} : { adoptLabel: t('editorV2Draft.adopt') }),
  };

  const notice = linkNotice || assistant.notice || manuscript.notice;

  return (
    <div style={{ display: 'flex', flexDirection: 'column', height: '100%', minHeight: 0 }} data-testid="manuscript-screen">
      <OnSaved manuscript={manuscript} saved={recordSaved} />
      {isNew ? <DraftLocation manuscript={manuscript} /> : null}
      <SavingHeader
        manuscript={manuscript}
        surface={surfaceStatus}
        wide={wide}
        disabled={false}
        themeLabel={t(dark ? 'navigation.accessibility.lightMode' : 'navigation.accessibility.darkMode')}
        onBack={async () => {
          if (await flushAndSave()) goBack(navigate, routes.book(latest.current.currentDocumentInfo().bookId));
        }}
        onArchive={() => void bridge.send({ kind: 'tool', text: 'archive' })}
        archiveDisabled={!synchronized}
        onResources={toggleResources}
        onTheme={() => void theme?.setPreference(dark ? 'light' : 'dark').catch(() => undefined)}
        onSave={() => void flushAndSave()}
      />
      <EditorResourcesPanel resources={resources} />
      <div style={{ display: 'flex', justifyContent: 'center', padding: `0 ${wide || mode !== 'compact' ? 24 : 16}px` }}>
        <div style={{ width: '100%', maxWidth: typography.maxWidth }}>
          <WritingToolbar
            preview={preview}
            onPreview={(mode) => {
              if (mode !== preview) void bridge.send({ kind: 'tool', text: 'preview' });
            }}
            onFormat={(tool, anchor) => void onFormat(tool, anchor)}
            onImage={() => void bridge.send({ kind: 'tool', text: 'image' })}
            onAnnotation={() => void bridge.send({ kind: 'tool', text: 'annotation' })}
            disabled={false}
            activeMarks={activeMarks}
            mobile={!desktop}
            actions={dictation.available || dictation.phase !== 'idle' ? (
              <DictationToolButton
                listening={dictation.phase === 'listening'}
                busy={dictation.phase === 'starting' || dictation.phase === 'finishing'}
                startLabel={t('editor.dictation.start', { locale: dictation.locale })}
                finishLabel={t('editor.dictation.finish')}
                onStart={dictation.start}
                onFinish={dictation.finish}
              />
            ) : null}
          />
        </div>
      </div>
      {picker?.kind === 'align' && (
        <AlignmentPicker anchor={picker.anchor} onClose={closePicker} onSelect={(alignment) => choose(`align:${alignment}`)} />
      )}
      {picker?.kind === 'list' && <ListPicker anchor={picker.anchor} onClose={closePicker} onSelect={(kind) => choose(`list:${kind}`)} />}
      <div style={{ padding: '0 16px' }}>
        <SaveRetry manuscript={manuscript} label={t('reading.retry')} onPress={() => void latest.current.save().catch(() => undefined)} />
        {manuscript.conflict && (
          <Button label={t('editorV2Draft.reviewConflict')} variant="secondary" size="sm" onPress={() => void reviewConflict()} />
        )}
        {sourceChanged && !synchronized && <p role="status">{t('editorV2Draft.sourceChanged')}</p>}
        {japanese && <PreviewDirectionPicker vertical={presentation.vertical} onChange={presentation.setVertical} />}
        {/* A row of its own above the text's scrolling area, so that a line cut off at that area's top edge never
            runs into the notice. */}
        <p aria-live="polite" data-testid="editor-notice"
          style={notice === '' ? { margin: 0 } : { margin: 0, padding: '8px 0', borderBottom: `1px solid ${colors.outlineVariant}` }}>
          {notice}
        </p>
        <DictationBar
          state={dictation}
          onCancel={dictation.cancel}
          onCopy={dictation.copy}
          onSettings={dictation.openSettings}
          settingsError={dictation.settingsError}
        />
      </div>
      <div style={{ flex: 1, minHeight: 0 }}>
        {position.ready ? (
          <ProseSurface
            // After a conflict the controller goes on from the stored text: the surface starts again from it.
            key={manuscript.generation}
            identity={identity}
            initial={manuscript.initial}
            initialPosition={position.initial}
            onCheckpoint={onCheckpoint}
            onPositionChange={onPositionChange}
            onStatusChange={surfaceStatus.set}
            onToolState={onToolState}
            onPreviewChange={setPreview}
            externalToolbar
            typography={typography}
            readingPresentation={presentation.readingPresentation}
            font={presentation.font}
            verticalPreview={presentation.vertical && japanese}
            loadLinkPreview={presentation.loadLinkPreview}
            dark={dark}
            palette={{ background: colors.background, foreground: colors.onSurface }}
            documentHeading={heading}
            onTitleChange={(title) => manuscript.updateMetadata({ title })}
            onChooseBook={() => {
              setInteraction((count) => count + 1);
              setBookPicker(true);
            }}
            onAdoptDocument={() => setAdopting(true)}
            interactionEpoch={interaction === 0 ? undefined : interaction}
            pickImages={manuscript.pickImages}
            importImages={manuscript.importImages}
            resolveImage={manuscript.resolveImage}
            characters={characters}
            clipboard={manuscript.clipboard}
            onOpenLink={(href) => openExternalLink(href).then(
              () => setLinkNotice(''),
              (error: unknown) => setLinkNotice(error instanceof Error ? error.message : t('reading.error')),
            )}
            richTools
            commands={bridge.commands}
            onCommandResult={bridge.receive}
            labels={labels}
            documentActions={documentActions}
            onDocumentAction={onDocumentAction}
          />
        ) : (
          <p>{t('reading.loading')}</p>
        )}
      </div>
      {bookPicker && (
        <SessionBookPicker currentBookId={bookId} busy={bookSaving} onChoose={(next) => void chooseBook(next)} onClose={() => setBookPicker(false)} />
      )}
      <WritingAssistant editor={assistant.adapter} request={aiRequest} />
      <ExportDialog
        visible={exportRequest !== null}
        onExport={async (format) => {
          if (exportRequest === null) return;
          setLinkNotice(t(fileSaveFeedbackKey(await latest.current.exportCurrent(format, exportRequest.snapshot))));
        }}
        onClose={() => {
          exportRequest?.closed();
          setExportRequest(null);
        }}
      />
      {characterCapture !== null && (
        <CharacterPopover
          anchor={{ x: 12, y: 64, width: 320, height: 40 }}
          bookId={bookId}
          onClose={() => {
            const captureId = characterCapture;
            setCharacterCapture(null);
            setCharactersRead((count) => count + 1);
            void bridge.send({ kind: 'focus', captureId });
          }}
          onInsert={(character) => void insertCharacter(character.alias)}
        />
      )}
      {archiveOpen && (
        <ManuscriptArchive
          current={manuscript.currentDocument()}
          versions={versions}
          busy={versionBusy}
          onClose={closeArchive}
          onArchive={(name) => versionAction(() => latest.current.archive(name))}
          onRename={(name) => versionAction(() => latest.current.renameManuscript(name))}
          onRenameArchived={(id, name) => versionAction(() => latest.current.renameArchivedManuscript(id, name))}
          onRestore={(version: ManuscriptSnapshot) => versionAction(async () => {
            restored.current = (await latest.current.restoreVersion(version, versions.prepareRestore)) as unknown as ProseSnapshot;
          })}
        />
      )}
      <AdoptDialog visible={adopting && !synchronized} onAdopt={() => latest.current.adopt()} onClose={() => setAdopting(false)} />
    </div>
  );
}
