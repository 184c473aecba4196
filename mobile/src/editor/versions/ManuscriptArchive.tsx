import { useCallback, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { TavrinLoading } from '@/kit/TavrinLoading';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { useWindowWidth } from '@/kit/viewportSpacing';
import { FullScreenOverlay } from '@/overlay/Modal';
import { DESKTOP_SIZE } from '@/overlay/responsive';
import type { DocumentRecord, ManuscriptSnapshot } from '@/records';
import { useManuscriptArchiveActions } from './archiveActions';
import { ManuscriptReference } from './ManuscriptReference';
import { manuscriptMetadata, manuscriptName } from './names';
import type { ManuscriptVersions } from './useManuscriptVersions';
import { VersionDialog } from './VersionDialog';

/** Width of the list beside the comparison in the wide layout, in px. */
const LIST_WIDTH = 320;

/** Props of `ManuscriptArchive`. */
export interface ManuscriptArchiveProps {
  current: DocumentRecord;
  versions: ManuscriptVersions;
  busy: boolean;
  onClose(): void;
  onArchive?(name: string): Promise<boolean> | boolean;
  onRename?(name: string): Promise<unknown> | unknown;
  onRenameArchived?(id: string, name: string): Promise<unknown> | unknown;
  onRestore(snapshot: ManuscriptSnapshot): Promise<boolean> | boolean;
}

/**
 * The manuscript archive: the current manuscript with its archive button, the archived versions, and the
 * comparison of the chosen one — beside the list from 1024 px, as a second page below that.
 */
export function ManuscriptArchive({ current, versions, busy, onClose, onArchive, onRename, onRenameArchived, onRestore }: ManuscriptArchiveProps) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const wide = useWindowWidth() >= DESKTOP_SIZE;
  const [opened, setOpened] = useState(false);
  const actions = useManuscriptArchiveActions({ onArchive, onRename, onRenameArchived });
  const referenceBack = useRef<(() => boolean) | null>(null);
  const registerBackHandler = useCallback((handler: (() => boolean) | null) => {
    referenceBack.current = handler;
  }, []);
  const stage = current.manuscript?.stage ?? 0;
  const title = current.title.trim() === '' ? t('editor.versions.untitled') : current.title;
  const secondPage = !wide && opened && versions.selected !== undefined;

  const back = () => {
    if (referenceBack.current?.()) return;
    if (secondPage) setOpened(false);
    else onClose();
  };

  const list = (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12, width: wide ? LIST_WIDTH : '100%', flex: wide ? 'none' : 1, minHeight: 0, overflowY: 'auto' }}>
      <div data-testid="current-manuscript" style={{ border: `1px solid ${colors.outlineVariant}`, borderRadius: 12, padding: 12, display: 'flex', flexDirection: 'column', gap: 8 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
          <AppText className="text-sm" style={{ padding: '2px 10px', borderRadius: 999, background: colors.secondaryContainer, color: colors.onSecondaryContainer }}>
            {manuscriptName(t, current)}
          </AppText>
          <AppText className="text-xs" style={{ color: colors.onSurfaceVariant, flex: 1 }}>{t('editor.versions.current')}</AppText>
          {onRename ? (
            <IconButton icon="pen" accessibilityLabel={t('editor.versions.rename')} onPress={() => actions.openRename(manuscriptName(t, current))} />
          ) : null}
        </div>
        <AppText style={{ fontWeight: 600 }}>{title}</AppText>
        {onArchive ? (
          <Button label={t('editor.versions.next', { count: stage + 1 })} size="sm" disabled={busy}
            onPress={() => actions.openArchive(manuscriptName(t, current))} />
        ) : null}
      </div>
      {versions.versions.length > 0 ? (
        <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{`${t('editor.versions.saved')} ${versions.versions.length}`}</AppText>
      ) : null}
      {versions.loading ? (
        <div style={{ display: 'grid', placeItems: 'center', gap: 8, padding: 16 }}>
          <TavrinLoading />
          <AppText>{t('reading.loading')}</AppText>
        </div>
      ) : versions.error ? (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 8, alignItems: 'flex-start' }}>
          <AppText role="alert" style={{ color: colors.error }}>{t('reading.error')}</AppText>
          <Button label={t('reading.retry')} size="sm" variant="secondary" onPress={versions.retry} />
        </div>
      ) : versions.versions.length === 0 ? (
        <div>
          <AppText as="p" style={{ fontWeight: 600, margin: 0 }}>{t('editor.versions.emptyTitle')}</AppText>
          <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('editor.versions.emptyHint')}</AppText>
        </div>
      ) : (
        <ul role="list" aria-label={t('editor.versions.saved')} style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 6 }}>
          {versions.versions.map((version) => {
            const chosen = (wide || opened) && versions.selected?.id === version.id;
            return (
              <li key={version.id}>
                <button type="button" data-testid="version-row" aria-current={chosen || undefined}
                  onClick={() => {
                    versions.select(version.id);
                    setOpened(true);
                  }}
                  style={{ width: '100%', textAlign: 'start', padding: '10px 12px', borderRadius: 10, cursor: 'pointer', font: 'inherit', color: colors.onSurface,
                    border: `1px solid ${chosen ? colors.primary : colors.outlineVariant}`, background: chosen ? colors.primaryContainer : 'transparent' }}>
                  <AppText as="span" style={{ display: 'block', fontWeight: 600 }}>{manuscriptName(t, current, version)}</AppText>
                  <AppText as="span" className="text-xs" style={{ display: 'block', color: colors.onSurfaceVariant }}>
                    {manuscriptMetadata(t, version, i18n.language)}
                  </AppText>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );

  const reference = versions.versions.length === 0 && !versions.loading ? (
    <div>
      <AppText as="p" style={{ fontWeight: 600, margin: 0 }}>{t('editor.versions.previewEmptyTitle')}</AppText>
      <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('editor.versions.previewEmptyHint')}</AppText>
    </div>
  ) : wide && !opened ? (
    <div>
      <AppText as="p" style={{ fontWeight: 600, margin: 0 }}>{t('editor.versions.choose')}</AppText>
      <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('editor.versions.chooseHint')}</AppText>
    </div>
  ) : (
    <ManuscriptReference versions={versions} current={current} busy={busy} onRestore={onRestore} registerBackHandler={registerBackHandler} />
  );

  return (
    <FullScreenOverlay visible onClose={back} dismissible={false}>
      <div data-testid="manuscript-archive" style={{ display: 'flex', flexDirection: 'column', height: '100%', minHeight: 0, padding: 16, gap: 12, boxSizing: 'border-box' }}
        onKeyDown={(event) => {
          if (event.key === 'Escape' && !event.defaultPrevented) back();
        }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
          {secondPage ? <IconButton icon="arrow-left" accessibilityLabel={t('common.actions.back')} onPress={back} /> : null}
          <div style={{ flex: 1, minWidth: 0 }}>
            <AppText as="h2" className="text-xl" style={{ margin: 0 }}>
              {secondPage && versions.selected ? t('editor.versions.compareTitle', { name: manuscriptName(t, current, versions.selected) }) : t('editor.versions.archive')}
            </AppText>
            <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{title}</AppText>
          </div>
          {secondPage ? null : <IconButton icon="close" accessibilityLabel={t('common.actions.close')} onPress={back} />}
        </div>
        <div style={{ display: 'flex', gap: 16, flex: 1, minHeight: 0 }}>
          {wide || !secondPage ? list : null}
          {wide || secondPage ? <div style={{ flex: 1, minWidth: 0, overflowY: 'auto' }}>{reference}</div> : null}
        </div>
      </div>
      <VersionDialog
        visible={actions.dialog !== null}
        title={t(actions.dialog?.kind === 'rename' ? 'editor.versions.rename' : 'editor.versions.archiveConfirm')}
        hint={actions.dialog?.kind === 'rename' ? t('editor.versions.renameHint') : t('editor.versions.archiveHint', { count: stage + 1 })}
        error={actions.dialog?.failed ? t(actions.dialog.kind === 'rename' ? 'editor.versions.renameError' : 'editor.versions.error') : undefined}
        confirmLabel={t(actions.dialog?.kind === 'rename' ? 'reading.save' : 'editor.versions.archive')}
        busy={actions.busy}
        onCancel={actions.close}
        onConfirm={() => void actions.confirm()}
      >
        <TextField label={t('editor.versions.name')} hideLabel={actions.dialog?.kind === 'rename'} value={actions.dialog?.name ?? ''}
          onChangeText={actions.setName} disabled={actions.busy} autoFocus />
      </VersionDialog>
    </FullScreenOverlay>
  );
}
