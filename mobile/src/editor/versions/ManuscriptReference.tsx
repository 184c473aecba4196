import { useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { useWindowWidth } from '@/kit/viewportSpacing';
import { DESKTOP_SIZE } from '@/overlay/responsive';
import type { DocumentRecord, ManuscriptSnapshot } from '@/records';
import { useManuscriptRestoration } from './archiveActions';
import type { AlignedRow } from './comparison';
import { type ComparisonSide, comparisonRows, currentSide, orderSides, versionSide } from './comparisonSides';
import { manuscriptMetadata, manuscriptName } from './names';
import { VersionDialog } from './VersionDialog';
import type { ManuscriptVersions } from './useManuscriptVersions';

/** How long a row jumped to stays outlined, in ms. */
const JUMP_OUTLINE_MS = 1800;

/** Props of `ManuscriptReference`. */
export interface ManuscriptReferenceProps {
  versions: ManuscriptVersions;
  current: DocumentRecord;
  busy: boolean;
  onRestore(snapshot: ManuscriptSnapshot): Promise<boolean> | boolean;
  /** Registers the view's back handling with the panel: it answers true when it handled the request. */
  registerBackHandler(handler: (() => boolean) | null): void;
}

/** Reads the selected version, compares it with another version or the current text, and restores it. */
export function ManuscriptReference({ versions, current, busy, onRestore, registerBackHandler }: ManuscriptReferenceProps) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const desktop = useWindowWidth() >= DESKTOP_SIZE;
  const selected = versions.selected;
  const [targetId, setTargetId] = useState<string | null>(null);
  const [picker, setPicker] = useState(false);
  const [layout, setLayout] = useState<'unified' | 'side'>('unified');
  const [changesOnly, setChangesOnly] = useState(false);
  const [expanded, setExpanded] = useState<ReadonlySet<number>>(new Set());
  const [outlined, setOutlined] = useState<number | null>(null);
  const [jump, setJump] = useState<number | null>(null);
  const restoration = useManuscriptRestoration(onRestore);
  const top = useRef<HTMLDivElement>(null);
  const pickerBox = useRef<HTMLDivElement>(null);
  const rowElements = useRef(new Map<number, HTMLElement>());

  const target = versions.versions.find((version) => version.id === targetId && version.id !== selected?.id);
  const nameOf = (side: ComparisonSide) => manuscriptName(t, current, side.snapshot);
  const metaOf = (side: ComparisonSide) => manuscriptMetadata(t, { createdAt: side.time, body: side.body }, i18n.language);
  const selectedSide = selected ? versionSide(selected) : undefined;
  const targetSide = target ? versionSide(target) : currentSide(current);
  const order = selectedSide ? orderSides(selectedSide, targetSide) : undefined;
  const rows = useMemo(() => (order ? comparisonRows(order.before, order.after) : []), [order?.before.body, order?.after.body, order?.before.title, order?.after.title]); // eslint-disable-line react-hooks/exhaustive-deps
  const changed = rows.map((row, index) => ({ row, index })).filter(({ row }) => row.kind !== 'same');

  // A new pair of sides starts from the top with nothing expanded, outlined or pending.
  useEffect(() => {
    setExpanded(new Set());
    setOutlined(null);
    setJump(null);
    setPicker(false);
    top.current?.scrollIntoView?.({ block: 'start' });
  }, [selected?.id, target?.id]);

  useEffect(() => {
    if (!picker) return undefined;
    const outside = (event: PointerEvent) => {
      if (pickerBox.current && !pickerBox.current.contains(event.target as Node)) setPicker(false);
    };
    document.addEventListener('pointerdown', outside, true);
    return () => document.removeEventListener('pointerdown', outside, true);
  }, [picker]);

  // The row jumped to is scrolled to once the full view lays it out, then outlined for a while.
  useEffect(() => {
    if (jump === null || changesOnly) return undefined;
    const element = rowElements.current.get(jump);
    element?.scrollIntoView?.({ block: 'center' });
    setOutlined(jump);
    setJump(null);
    const timer = setTimeout(() => setOutlined(null), JUMP_OUTLINE_MS);
    return () => clearTimeout(timer);
  }, [jump, changesOnly]);

  const back = useRef<() => boolean>(() => false);
  back.current = () => {
    if (restoration.pending !== null) {
      restoration.cancel();
      return true;
    }
    if (picker) {
      setPicker(false);
      return true;
    }
    return false;
  };
  useEffect(() => {
    registerBackHandler(() => back.current());
    return () => registerBackHandler(null);
  }, [registerBackHandler]);

  if (selected === undefined || selectedSide === undefined || order === undefined) return null;

  const struck: CSSProperties = { textDecoration: 'line-through', background: colors.errorContainer, color: colors.onErrorContainer };
  const paragraph = (text: string, style: CSSProperties = {}) => (
    <AppText as="p" style={{ whiteSpace: 'pre-wrap', margin: 0, padding: '4px 8px', borderRadius: 6, ...style }}>{text}</AppText>
  );
  const beforeOf = (row: AlignedRow) => row.before ?? '';
  const afterOf = (row: AlignedRow) => row.after ?? '';
  const sideBySide = desktop && layout === 'side';
  // A row as two columns: the older side on the left, the newer on the right, an empty cell where a side has no paragraph.
  const pair = (row: AlignedRow) => (
    <>
      <div data-side="before">{row.kind !== 'added' ? paragraph(beforeOf(row), row.kind === 'same' ? {} : struck) : null}</div>
      <div data-side="after">{row.kind !== 'removed' ? paragraph(afterOf(row), row.kind === 'same' ? {} : { background: colors.primaryContainer, color: colors.onPrimaryContainer }) : null}</div>
    </>
  );
  const columns: CSSProperties = { display: 'grid', gridTemplateColumns: 'minmax(0, 1fr) minmax(0, 1fr)', gap: 8 };
  const kindLabel = (row: AlignedRow) => t(`editor.versions.${row.kind}`);
  const sideName = (side: ComparisonSide) => (side.snapshot?.id === selected.id
    ? <AppText style={{ fontWeight: 600 }}>{nameOf(side)}</AppText>
    : (
      <button type="button" data-testid="comparison-target" aria-haspopup="listbox" aria-expanded={picker}
        aria-label={`${t('editor.versions.compareTarget')}: ${nameOf(side)}`} onClick={() => setPicker((open) => !open)}
        style={{ font: 'inherit', fontWeight: 600, background: 'none', border: 0, color: colors.primary, cursor: 'pointer', padding: 0 }}>
        {`${nameOf(side)} ▾`}
      </button>
    ));

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12, minHeight: 0 }} data-testid="manuscript-reference">
      <div ref={top} />
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
        <div style={{ flex: 1, minWidth: 0 }}>
          <AppText as="h3" className="text-lg" style={{ margin: 0 }}>{manuscriptName(t, current, selected)}</AppText>
          <div style={{ display: 'flex', alignItems: 'center', gap: 4, color: colors.onSurfaceVariant }}>
            <Icon name="lock" size={14} color={colors.onSurfaceVariant} />
            <AppText className="text-sm" style={{ color: 'inherit' }}>
              {`${t('editor.versions.readonlyShort')} · ${metaOf(selectedSide)}`}
            </AppText>
          </div>
        </div>
        <Button label={t('editor.versions.restore')} size="sm" disabled={busy || restoration.restoring} onPress={() => restoration.ask(selected)} />
      </div>

      <div style={{ position: 'relative', border: `1px solid ${colors.outlineVariant}`, borderRadius: 12, padding: 12 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
          {sideName(order.before)}
          <Icon name="arrow-right" size={16} color={colors.onSurfaceVariant} />
          {sideName(order.after)}
        </div>
        <AppText as="p" className="text-sm" style={{ color: colors.onSurfaceVariant, margin: '6px 0 0' }}>{t('editor.versions.compareHint')}</AppText>
        {picker ? (
          <div ref={pickerBox} role="listbox" aria-label={t('editor.versions.compareTarget')}
            style={{ position: 'absolute', zIndex: 2, top: 36, left: 12, width: 240, maxHeight: 280, overflowY: 'auto', background: colors.surface,
              border: `1px solid ${colors.outlineVariant}`, borderRadius: 10, boxShadow: '0 6px 20px rgba(0,0,0,0.18)' }}>
            {[undefined, ...versions.versions.filter((version) => version.id !== selected.id)].map((version) => {
              const side = version ? versionSide(version) : currentSide(current);
              const chosen = (version?.id ?? null) === (target?.id ?? null);
              return (
                <button key={version?.id ?? 'current'} type="button" role="option" aria-selected={chosen}
                  onClick={() => {
                    setTargetId(version?.id ?? null);
                    setPicker(false);
                  }}
                  style={{ display: 'flex', width: '100%', gap: 8, alignItems: 'center', textAlign: 'start', padding: '8px 10px', background: 'none', border: 0, font: 'inherit', cursor: 'pointer', color: colors.onSurface }}>
                  <span style={{ flex: 1, minWidth: 0 }}>
                    <AppText as="span" style={{ display: 'block', fontWeight: 600 }}>{version ? nameOf(side) : t('editor.versions.current')}</AppText>
                    <AppText as="span" className="text-xs" style={{ display: 'block', color: colors.onSurfaceVariant }}>{metaOf(side)}</AppText>
                  </span>
                  {chosen ? <Icon name="check" size={16} color={colors.primary} /> : null}
                </button>
              );
            })}
          </div>
        ) : null}
      </div>

      <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
        <AppText className="text-sm" style={{ flex: 1, color: colors.onSurfaceVariant }}>{`${nameOf(order.before)} → ${nameOf(order.after)}`}</AppText>
        {desktop ? (
          <div role="group" aria-label={t('editor.versions.comparisonLayout')} style={{ display: 'flex', gap: 4 }}>
            {(['unified', 'side'] as const).map((mode) => (
              <Button key={mode} size="sm" variant={layout === mode ? 'primary' : 'secondary'}
                label={t(mode === 'unified' ? 'editor.versions.unified' : 'editor.versions.sideBySide')} onPress={() => setLayout(mode)} />
            ))}
          </div>
        ) : null}
        {changed.length > 0 ? (
          <Button size="sm" variant={changesOnly ? 'primary' : 'secondary'} label={`${t('editor.versions.changedParagraphs')} ${changed.length}`}
            onPress={() => setChangesOnly((on) => !on)} />
        ) : null}
        {changesOnly && changed.length > 0 && !sideBySide ? (
          <>
            <Button size="sm" variant="ghost" label={t('editor.versions.expandAll')} onPress={() => setExpanded(new Set(changed.map(({ index }) => index)))} />
            <Button size="sm" variant="ghost" label={t('editor.versions.collapseAll')} onPress={() => setExpanded(new Set())} />
          </>
        ) : null}
      </div>

      {changed.length === 0 ? <AppText as="p" style={{ color: colors.onSurfaceVariant }}>{t('editor.versions.unchanged')}</AppText> : null}

      {changesOnly ? (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
          {changed.map(({ row, index }) => {
            const open = expanded.has(index);
            return (
              <div key={index} data-testid="changed-row" data-kind={row.kind}
                style={{ border: `1px solid ${colors.outlineVariant}`, borderRadius: 10, padding: 10, display: 'flex', flexDirection: 'column', gap: 6 }}>
                <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
                  <AppText className="text-xs" style={{ flex: 1, fontWeight: 700, color: colors.primary }}>{kindLabel(row)}</AppText>
                  <Button size="sm" variant="ghost" label={t('editor.versions.jump')} onPress={() => {
                    setChangesOnly(false);
                    setJump(index);
                  }} />
                  {sideBySide ? null : (
                    <Button size="sm" variant="ghost" label={t(open ? 'editor.versions.collapse' : 'editor.versions.expand')} onPress={() => setExpanded((all) => {
                      const next = new Set(all);
                      if (open) next.delete(index);
                      else next.add(index);
                      return next;
                    })} />
                  )}
                </div>
                {sideBySide ? <div style={columns}>{pair(row)}</div> : open ? (
                  <>
                    {row.before !== undefined ? paragraph(beforeOf(row), struck) : null}
                    {row.after !== undefined ? paragraph(afterOf(row), { background: colors.primaryContainer, color: colors.onPrimaryContainer }) : null}
                  </>
                ) : paragraph(row.after ?? beforeOf(row))}
              </div>
            );
          })}
        </div>
      ) : (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }} data-testid="comparison-rows" data-layout={desktop ? layout : 'unified'}>
          {sideBySide ? (
            <div style={columns} data-testid="comparison-sides">
              {[order.before, order.after].map((side, index) => (
                <AppText key={index} className="text-xs" style={{ fontWeight: 700, color: colors.onSurfaceVariant, padding: '0 8px' }}>{nameOf(side)}</AppText>
              ))}
            </div>
          ) : null}
          {rows.map((row, index) => (
            <div key={index} data-testid="comparison-row" data-kind={row.kind}
              ref={(element) => {
                if (element) rowElements.current.set(index, element);
                else rowElements.current.delete(index);
              }}
              style={{ borderRadius: 8, outline: outlined === index ? `2px solid ${colors.primary}` : 'none', outlineOffset: 2,
                ...(sideBySide ? columns : { display: 'flex', flexDirection: 'column', gap: 2 }) }}>
              {sideBySide ? pair(row) : (
                <>
                  {row.kind !== 'added' ? paragraph(beforeOf(row), row.kind === 'same' ? {} : struck) : null}
                  {row.kind !== 'same' && row.kind !== 'removed' ? paragraph(afterOf(row), { background: colors.surfaceContainerHigh }) : null}
                </>
              )}
            </div>
          ))}
        </div>
      )}

      <VersionDialog
        visible={restoration.pending !== null}
        title={t('editor.versions.restore')}
        hint={t('editor.versions.restoreHint')}
        error={restoration.pending?.failed ? t('editor.versions.restoreError') : undefined}
        confirmLabel={t('editor.versions.restore')}
        busy={restoration.restoring}
        onCancel={restoration.cancel}
        onConfirm={() => void restoration.confirm()}
      />
    </div>
  );
}
