import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { SearchHit } from '@/content';
import { AppText } from '@/kit/AppText';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay/Modal';
import { searchResultPath } from './openSearchResult';
import { SearchResultRow } from './SearchResultRow';
import { SearchStates } from './SearchStates';
import { useLibrarySearch } from './useLibrarySearch';

/** The results of the overlay, highest this tall before they scroll. */
const RESULTS_MAX_HEIGHT = 360;

function Section({ title, items, onOpen }: { title: string; items: SearchHit[]; onOpen(item: SearchHit): void }) {
  const colors = useThemeColors();
  if (items.length === 0) return null;
  return (
    <section aria-label={title} style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
      <AppText as="h3" role="heading" className="text-xs" style={{ padding: '8px 8px 0', fontWeight: 600, color: colors.onSurfaceVariant }}>{title}</AppText>
      {items.map((item) => <SearchResultRow key={`${item.entityType}:${item.id}`} item={item} onOpen={onOpen} />)}
    </section>
  );
}

// Mounted only while open, so each opening starts with an empty field.
function OverlayContent({ onClose }: { onClose(): void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const search = useLibrarySearch();
  const open = (item: SearchHit) => {
    onClose();
    navigate(searchResultPath(item));
  };
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="search-overlay">
      <TextField label={t('search.title')} hideLabel prefixIcon="search" placeholder={t('search.placeholder')} autoFocus
        value={search.query} onChangeText={search.setQuery} />
      <div style={{ maxHeight: RESULTS_MAX_HEIGHT, overflowY: 'auto' }}>
        <SearchStates search={search}>
          <Section title={t('search.books')} items={search.items.filter((item) => item.entityType === 'book')} onOpen={open} />
          <Section title={t('search.documents')} items={search.items.filter((item) => item.entityType === 'document')} onOpen={open} />
        </SearchStates>
      </div>
    </div>
  );
}

/** The library search as a wide dialog over the home screen; choosing a result closes it and opens the result. */
export function LibrarySearchOverlay({ visible, onClose }: { visible: boolean; onClose(): void }) {
  const { t } = useTranslation();
  // Closing takes the keyboard away with the dialog.
  const close = () => {
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    onClose();
  };
  return (
    <Modal visible={visible} title={t('search.title')} icon="search" wide trackInputDraft={false} onClose={close}>
      {visible ? <OverlayContent onClose={close} /> : null}
    </Modal>
  );
}
