import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import type { Resource } from '@/resources/catalog';
import { resourceRowText } from './resourceRow';

/** Rows rendered first and added per batch, and how many screens ahead of the view rows are kept ready. */
export const RESOURCE_LIST_POLICY = { initialCount: 10, batchSize: 10, windowScreens: 5 } as const;
/** The tallest the compact list grows, in px. */
export const COMPACT_LIST_HEIGHT = 280;

/** Props of `ResourceList`. */
export interface ResourceListProps {
  items: readonly Resource[];
  selectedId?: string;
  compact?: boolean;
  /** Writing type of each referenced document, by document id. */
  writingTypes: ReadonlyMap<string, string | undefined>;
  onSelect(resource: Resource): void;
}

/** The entries as pressable rows: icon, title, kind and place, favourite and selection marks. */
export function ResourceList({ items, selectedId, compact = false, writingTypes, onSelect }: ResourceListProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const scroller = useRef<HTMLDivElement>(null);
  const [count, setCount] = useState<number>(RESOURCE_LIST_POLICY.initialCount);
  const shown = compact ? items : items.slice(0, count);
  // More rows join while the end of the list is within a few screens of the view.
  const fill = useCallback(() => {
    const element = scroller.current;
    if (compact || !element || count >= items.length) return;
    const ahead = element.scrollHeight - element.scrollTop - element.clientHeight;
    if (ahead < element.clientHeight * RESOURCE_LIST_POLICY.windowScreens) setCount((value) => value + RESOURCE_LIST_POLICY.batchSize);
  }, [compact, count, items.length]);
  useEffect(fill, [fill]);
  return (
    <div ref={scroller} role="list" aria-label={t('resources.title')} data-testid="resource-list" onScroll={fill}
      style={{ display: 'flex', flexDirection: 'column', gap: 4, overflowY: 'auto', minHeight: 0, flex: compact ? undefined : 1, maxHeight: compact ? COMPACT_LIST_HEIGHT : undefined }}>
      {shown.map((resource) => {
        const row = resourceRowText(resource, t, resource.kind === 'document' ? writingTypes.get(resource.location) : undefined);
        const selected = resource.id === selectedId;
        return (
          <button key={resource.id} type="button" role="listitem" aria-current={selected || undefined} data-testid="resource-row" onClick={() => onSelect(resource)}
            style={{
              display: 'flex', alignItems: 'center', gap: 12, padding: '10px 12px', borderRadius: 12, textAlign: 'left', border: 'none', cursor: 'pointer',
              background: selected ? colors.secondaryContainer : 'transparent', color: colors.onSurface,
            }}>
            <Icon name={row.icon} size={22} color={selected ? colors.onSecondaryContainer : colors.onSurfaceVariant} />
            <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0 }}>
              <AppText className="text-sm" style={{ fontWeight: 600, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{row.label}</AppText>
              <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{row.description}</AppText>
            </span>
            {resource.favorite ? <Icon name="favorite-filled" size={18} color={colors.primary} /> : null}
            {selected ? <Icon name="check" size={18} color={colors.primary} /> : null}
          </button>
        );
      })}
    </div>
  );
}
