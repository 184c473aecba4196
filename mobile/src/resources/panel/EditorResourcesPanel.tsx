import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { getStoredIdentity } from '@/identity';
import { AppText } from '@/kit/AppText';
import { IconButton } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { defaultWritingSession, localWritingSessionStore } from '@/routing/writingSession';
import { ResourceLibrary, type ResourcePanelPosition } from './ResourceLibrary';

type Place = { open: boolean } & ResourcePanelPosition;

/** Stores the panel's place in the document's writing-session record, made for the document when there is none. */
async function storePlace(documentId: string, bookId: string, place: Place): Promise<void> {
  const identity = await getStoredIdentity();
  if (!identity) return;
  await localWritingSessionStore.update(identity.id, (current) => {
    const record = current?.documentId === documentId ? current : defaultWritingSession(documentId, bookId);
    const { resourceId: _dropped, ...rest } = record;
    return {
      ...rest, resourcesOpen: place.open, resourceScroll: place.resourceScroll,
      ...(place.resourceId === undefined ? {} : { resourceId: place.resourceId }),
    };
  });
}

/**
 * The editor's resources: open, the open entry and its scroll position are kept with the document's writing
 * session, so reopening the editor brings the panel back where it was.
 */
export function useEditorResources(documentId: string, bookId: string) {
  const [place, setPlace] = useState<Place | null>(null);
  // The latest place, so that a press before the stored one is read still opens the panel.
  const latest = useRef<Place | null>(null);
  useEffect(() => {
    let live = true;
    latest.current = null;
    setPlace(null);
    const settle = (found: Place) => {
      if (!live || latest.current !== null) return;
      latest.current = found;
      setPlace(found);
    };
    void (async () => {
      const identity = await getStoredIdentity();
      const record = identity ? await localWritingSessionStore.read(identity.id) : null;
      const kept = record?.documentId === documentId ? record : null;
      settle({ open: kept?.resourcesOpen ?? false, resourceId: kept?.resourceId, resourceScroll: kept?.resourceScroll ?? 0 });
    })().catch(() => settle({ open: false, resourceScroll: 0 }));
    return () => {
      live = false;
    };
  }, [documentId]);
  const change = useCallback((next: Place) => {
    latest.current = next;
    setPlace(next);
    void storePlace(documentId, bookId, next).catch(() => undefined);
  }, [documentId, bookId]);
  const toggle = useCallback(() => {
    const current = latest.current ?? { open: false, resourceScroll: 0 };
    change({ ...current, open: !current.open });
  }, [change]);
  const move = useCallback((position: ResourcePanelPosition) => change({ open: true, ...position }), [change]);
  return { place, toggle, move };
}

/** The compact resources panel beside the editor. */
export function EditorResourcesPanel({ resources }: { resources: ReturnType<typeof useEditorResources> }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { place } = resources;
  // The restored place is read once per opening; later reports only store it.
  const [restored, setRestored] = useState<ResourcePanelPosition | undefined>(undefined);
  const open = place?.open ?? false;
  useEffect(() => {
    if (open && place) setRestored({ resourceId: place.resourceId, resourceScroll: place.resourceScroll });
  }, [open]);
  if (!open || restored === undefined) return null;
  return (
    <aside aria-label={t('resources.title')} data-testid="editor-resources-panel"
      style={{
        position: 'fixed', right: 16, top: 72, bottom: 16, width: 'min(380px, calc(100vw - 32px))', zIndex: 20, display: 'flex', flexDirection: 'column',
        gap: 8, padding: 12, borderRadius: 16, background: colors.surface, border: `1px solid ${colors.outlineVariant}`, boxShadow: '0 8px 24px rgba(0,0,0,0.16)',
        overflowY: 'auto',
      }}>
      <div style={{ display: 'flex', alignItems: 'center' }}>
        <AppText as="h2" style={{ flex: 1, margin: 0, fontSize: 16, fontWeight: 600 }}>{t('resources.title')}</AppText>
        <IconButton icon="close" accessibilityLabel={t('appMessages.message095')} onPress={resources.toggle} />
      </div>
      <ResourceLibrary compact initialResourceId={restored.resourceId} restored={restored} onChange={resources.move} />
    </aside>
  );
}
