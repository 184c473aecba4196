import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { formatAppDateTime } from '@/library/dates';
import type { Resource } from '@/resources/catalog';
import { ResourceViewer } from './ResourceViewer';
import { type UpdateResourceMetadata, useResourceMetadata } from './useResourceMetadata';

/** Props of `ResourceMetadata`. */
export interface ResourceMetadataProps {
  resource: Resource;
  update: UpdateResourceMetadata;
  /** Show the preview card above the details. */
  preview?: boolean;
  onRelink?: () => void;
  onEdit(): void;
  onRemove(): void;
}

function dateText(time: string | undefined, language: string | undefined, unknown: string): string {
  if (time === undefined || Number.isNaN(new Date(time).getTime())) return unknown;
  return formatAppDateTime(time, language);
}

/** The details of an entry: preview, favourite, type and dates, tags, the memo, editing and removal. */
export function ResourceMetadata({ resource, update, preview = true, onRelink, onEdit, onRemove }: ResourceMetadataProps) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const meta = useResourceMetadata(resource, update);
  const unknown = t('resources.unknownDate');
  const rows: Array<[string, string]> = [
    [t('resources.type'), t(`resources.kinds.${resource.kind}`)],
    [t('resources.createdAt'), dateText(resource.createdAt, i18n.resolvedLanguage, unknown)],
    [t('resources.updatedAt'), dateText(resource.updatedAt, i18n.resolvedLanguage, unknown)],
  ];
  return (
    <div data-testid="resource-metadata" style={{ display: 'flex', flexDirection: 'column', gap: 16 }}>
      {preview ? <ResourceViewer resource={resource} previewOnly onRelink={onRelink} /> : null}
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <AppText as="h2" style={{ flex: 1, margin: 0, fontSize: 20, fontWeight: 600, overflowWrap: 'anywhere' }}>{resource.title}</AppText>
        <span data-testid="resource-favorite" data-favorite={resource.favorite} style={{ display: 'inline-flex' }}>
          <IconButton icon={resource.favorite ? 'favorite-filled' : 'favorite'} accessibilityLabel={t('resources.favorites')}
            iconColor={resource.favorite ? colors.primary : undefined} onPress={() => void meta.toggleFavorite()} />
        </span>
      </div>
      <dl style={{ display: 'grid', gridTemplateColumns: 'auto 1fr', gap: '6px 16px', margin: 0 }}>
        {rows.map(([label, value]) => (
          <div key={label} style={{ display: 'contents' }}>
            <dt><AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{label}</AppText></dt>
            <dd style={{ margin: 0 }}><AppText className="text-sm">{value}</AppText></dd>
          </div>
        ))}
      </dl>
      <section aria-label={t('resources.tags')} style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        <AppText as="h3" className="text-sm" style={{ margin: 0, fontWeight: 600 }}>{t('resources.tags')}</AppText>
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }} data-testid="resource-tags">
          {(resource.tags ?? []).map((tag) => (
            <span key={tag} style={{ display: 'inline-flex', alignItems: 'center', gap: 2, paddingLeft: 12, borderRadius: 999, background: colors.secondaryContainer }}>
              <AppText className="text-sm">{t('resources.tagLabel', { tag })}</AppText>
              <IconButton icon="close" iconSize={16} accessibilityLabel={t('resources.removeTag', { tag })} onPress={() => void meta.removeTag(tag)} />
            </span>
          ))}
        </div>
        <form style={{ display: 'flex', gap: 8, alignItems: 'flex-end' }} onSubmit={(event) => { event.preventDefault(); void meta.addTag(); }}>
          <div style={{ flex: 1 }}>
            <TextField label={t('resources.addTag')} value={meta.tagDraft} onChangeText={meta.setTagDraft} compact />
          </div>
          <Button label={t('resources.addAction')} variant="secondary" disabled={meta.tagDraft.trim() === ''} onPress={() => void meta.addTag()} />
        </form>
      </section>
      <section style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
        <TextField label={t('resources.memo')} placeholder={t('resources.memoHint')} value={meta.memo} onChangeText={meta.changeMemo}
          onBlur={meta.saveMemoNow} multiline />
        <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
          <AppText className="text-xs" role="status" data-testid="memo-status" style={{ flex: 1, color: meta.memoState === 'error' ? colors.error : colors.onSurfaceVariant }}>
            {t(`resources.memoStatus.${meta.memoState}`)}
          </AppText>
          {meta.memoState === 'error' ? <Button label={t('reading.retry')} variant="ghost" size="sm" onPress={meta.retryMemo} /> : null}
        </div>
      </section>
      {resource.kind !== 'document' ? <div><Button label={t('resources.editDetails')} variant="secondary" icon="pen" onPress={onEdit} /></div> : null}
      <section style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('resourceReferences.removalHint')}</AppText>
        <div><Button label={t('resourceReferences.removeEverywhere')} variant="ghost" destructive icon="delete" onPress={onRemove} /></div>
      </section>
    </div>
  );
}
