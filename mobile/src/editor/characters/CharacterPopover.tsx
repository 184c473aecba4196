import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocalContent } from '@/content';
import { imageDataUrl } from '@/editor/manuscript';
import { CharacterPortraitContainer, CharacterPortraitImage, ReadingImagesContext, type ReadingImages } from '@/editor/renderer';
import { EditorToolPopover, type ToolRect } from '@/editor/toolbar';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { KeyboardAwareScrollView } from '@/overlay/KeyboardAwareScrollView';
import type { BookCharacter } from '@/records';
import { CharacterCropEditor } from './CharacterCropEditor';
import { type CharacterImageOperations, useCharacterComposer } from './useCharacterComposer';

const PORTRAIT = 64;

/**
 * The book's characters beside the editor: pick one to make it the speaker of the caret's line, or add,
 * edit and delete characters with their cropped portraits.
 */
export function CharacterPopover({ anchor, bookId, onClose, onInsert, images }: {
  anchor: ToolRect;
  bookId: string;
  onClose(): void;
  onInsert(character: BookCharacter): void;
  /** The picture operations; the page's own by default. */
  images?: CharacterImageOperations;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { getRepository } = useLocalContent();
  const composer = useCharacterComposer(bookId, onClose, images);
  // Stored portraits are read from the content store.
  const stored = useMemo<ReadingImages>(() => ({
    async attachmentUri(hash) {
      const content = await (await getRepository()).getAttachmentContent(hash);
      return content ? imageDataUrl(content.bytes, content.mimeType) : undefined;
    },
  }), [getRepository]);
  const { editing, busy, query } = composer;
  const notice = composer.notice !== '' ? (
    <AppText as="p" role="status" aria-live="polite" className="text-sm" style={{ color: colors.error, margin: 0 }}>{composer.notice}</AppText>
  ) : null;

  if (composer.pendingCrop !== null) {
    return (
      <div style={{ position: 'fixed', inset: 0, zIndex: 50, display: 'grid', placeItems: 'center', background: 'rgba(0,0,0,0.3)' }}
        onKeyDown={(event) => {
          if (event.key === 'Escape' && !busy) composer.cancelCrop();
        }}>
        <div role="dialog" aria-label={t('editor.characters.crop')}
          style={{ width: '100%', maxWidth: 360, background: colors.surface, borderRadius: 16, padding: 16, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <AppText as="h2" className="text-lg" style={{ margin: 0 }}>{t('editor.characters.crop')}</AppText>
          <CharacterCropEditor uri={composer.pendingCrop.previewUri} crop={composer.cropDraft} onChange={composer.setCropDraft}
            onDone={() => void composer.confirmCrop()} onCancel={composer.cancelCrop} busy={busy} />
          {notice}
        </div>
      </div>
    );
  }

  const editedCharacter = editing !== null && editing !== 'adding' ? editing : null;
  const portrait = composer.image !== null
    ? <CharacterPortraitImage uri={composer.image.previewUri} size={PORTRAIT} label={t('editor.characters.illustration')} />
    : editedCharacter?.illustrationAttachmentId !== undefined && !composer.removeImage
      ? <CharacterPortraitContainer character={{ ...editedCharacter, ...(composer.crop ? { illustrationCrop: composer.crop } : {}) }} size={PORTRAIT} />
      : (
        <span style={{ width: 64, height: 48, borderRadius: 8, display: 'grid', placeItems: 'center', background: colors.surfaceContainer }}>
          <Icon name="gallery-add" size={24} color={colors.onSurfaceVariant} />
        </span>
      );
  const hasPicture = composer.image !== null || (editedCharacter?.illustrationAttachmentId !== undefined && !composer.removeImage);

  return (
    <ReadingImagesContext.Provider value={stored}>
      <EditorToolPopover anchor={anchor} onClose={composer.close} label={t('editor.actions.characters')} width={336} direction="column">
        <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
          <Icon name="characters" size={18} color={colors.onSurface} />
          <AppText style={{ flex: 1, fontWeight: 600 }}>{t('editor.actions.characters')}</AppText>
          <Button size="sm" shape="pill" variant="secondary" label={t('editor.characters.add')} prefixIcon={editing !== null ? 'close' : 'plus'}
            disabled={busy} onPress={() => (editing !== null ? composer.cancel() : composer.begin())} />
        </div>
        <KeyboardAwareScrollView style={{ maxHeight: 420, overflowY: 'auto' }}>
          <div style={{ display: 'flex', flexDirection: 'column', gap: 10, padding: '4px 0' }}>
            {editing !== null ? (
              <div data-testid="character-form" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
                <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
                  {portrait}
                  <div style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
                    <AppText className="text-sm">{t('editor.characters.illustration')}</AppText>
                    <div style={{ display: 'flex', gap: 6 }}>
                      <Button size="sm" variant="secondary" label={t('editor.characters.pickImage')} disabled={busy} onPress={() => void composer.pickImage()} />
                      {hasPicture ? <Button size="sm" variant="ghost" label={t('editor.characters.removeImage')} disabled={busy} onPress={composer.clearImage} /> : null}
                    </div>
                  </div>
                </div>
                <TextField label={t('editor.characters.name')} placeholder={t('editor.characters.namePlaceholder')} value={composer.name}
                  onChangeText={composer.setName} maxLength={80} disabled={busy} />
                <TextField label={t('editor.characters.alias')} placeholder={t('editor.characters.aliasPlaceholder')} value={composer.alias}
                  onChangeText={composer.setAlias} maxLength={41} autoCapitalize="off" autoCorrect="off" spellCheck={false} disabled={busy} />
                <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 6 }}>
                  <Button size="sm" variant="secondary" label={t('common.actions.cancel')} disabled={busy} onPress={composer.cancel} />
                  <Button size="sm" loading={busy} label={t(editing === 'adding' ? 'editor.characters.addConfirm' : 'editor.characters.save')}
                    onPress={() => void composer.save()} />
                </div>
              </div>
            ) : null}
            {query.isLoading ? (
              <AppText>{t('editor.characters.loading')}</AppText>
            ) : query.isError ? (
              <div style={{ display: 'flex', flexDirection: 'column', gap: 6, alignItems: 'flex-start' }}>
                <AppText style={{ color: colors.error }}>{t('reading.error')}</AppText>
                <Button size="sm" variant="secondary" label={t('editor.characters.retry')} onPress={() => void query.refetch()} />
              </div>
            ) : composer.characters.length === 0 ? (
              <div style={{ display: 'flex', alignItems: 'center', gap: 8, color: colors.onSurfaceVariant }}>
                <Icon name="characters" size={18} color={colors.onSurfaceVariant} />
                <AppText style={{ color: 'inherit' }}>{t('editor.characters.empty')}</AppText>
              </div>
            ) : (
              <ul role="list" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
                {composer.characters.map((character) => (
                  <li key={character.id} style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
                    <button type="button" data-testid="character-row" aria-label={t('editor.characters.insert', { name: character.name })} disabled={busy}
                      onClick={() => onInsert(character)}
                      style={{ flex: 1, minWidth: 0, display: 'flex', alignItems: 'center', gap: 8, padding: 6, background: 'none', border: 0, borderRadius: 8, cursor: 'pointer', font: 'inherit', color: colors.onSurface, textAlign: 'start' }}>
                      <CharacterPortraitContainer character={character} size={36} />
                      <span style={{ minWidth: 0 }}>
                        <AppText as="span" style={{ display: 'block', fontWeight: 600 }}>{character.name}</AppText>
                        <AppText as="span" className="text-xs" style={{ display: 'block', color: colors.onSurfaceVariant }}>{`:${character.alias}`}</AppText>
                      </span>
                    </button>
                    <IconButton icon="pen" accessibilityLabel={t('editor.characters.edit')} disabled={busy} onPress={() => composer.begin(character)}
                      style={{ minWidth: 44, minHeight: 44 }} />
                    <IconButton icon="delete" accessibilityLabel={t('editor.characters.delete')} disabled={busy} onPress={() => composer.askDelete(character)}
                      style={{ minWidth: 44, minHeight: 44 }} />
                  </li>
                ))}
              </ul>
            )}
            {composer.pendingDelete !== null ? (
              <div role="alertdialog" aria-label={t('editor.characters.deletePrompt', { name: composer.pendingDelete.name })}
                style={{ display: 'flex', flexDirection: 'column', gap: 6, padding: 8, borderRadius: 8, background: colors.errorContainer }}>
                <AppText style={{ color: colors.onErrorContainer }}>{t('editor.characters.deletePrompt', { name: composer.pendingDelete.name })}</AppText>
                <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 6 }}>
                  <Button size="sm" variant="secondary" label={t('common.actions.cancel')} disabled={busy} onPress={composer.cancelDelete} />
                  <Button size="sm" variant="danger" label={t('editor.characters.deleteConfirm')} loading={busy} onPress={() => void composer.confirmDelete()} />
                </div>
              </div>
            ) : null}
            {notice}
          </div>
        </KeyboardAwareScrollView>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('editor.characters.hint')}</AppText>
      </EditorToolPopover>
    </ReadingImagesContext.Provider>
  );
}
