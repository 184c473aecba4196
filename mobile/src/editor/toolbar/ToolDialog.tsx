import { type KeyboardEvent, useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { type LinkPreviewData, ProseLinkPreview } from '@/editor/linkPreview';
import type { ProseEngine } from '@/editor/prose';
import { proseBlockColors } from '@/editor/prose';
import { codeLanguages } from './codeLanguages';
import { type ToolDialogState, documentAnnotations } from './toolDialog';
import { type ToolLabels, toolLabel } from './toolLabels';

const FOCUSABLE = 'button, input, select, textarea';

/** Loads a link's preview; nothing (or null) when there is none. */
export type LinkPreviewLoader = (url: string) => Promise<LinkPreviewData | null | undefined>;

/** What the dialog's controls do; the panel owns the state and the engine. */
export interface ToolDialogActions {
  change(next: Partial<ToolDialogState>): void;
  apply(): void;
  remove(): void;
  cancel(): void;
  next(): void;
  replace(all: boolean): void;
}

/**
 * One tool dialog over the editor: its fields, "Apply", "Delete" where there is something to delete, and
 * "Cancel". Escape cancels; Tab stays among the dialog's controls.
 */
export function ToolDialog({ engine, dialog, labels, actions, loadLinkPreview }: {
  engine: ProseEngine;
  dialog: ToolDialogState;
  labels?: ToolLabels;
  actions: ToolDialogActions;
  /** The link dialog's preview of the address being edited; without it the dialog shows none. */
  loadLinkPreview?: LinkPreviewLoader;
}) {
  const { t } = useTranslation();
  const label = (name: string) => toolLabel(labels, name);
  const box = useRef<HTMLDivElement>(null);
  const { kind } = dialog;

  useEffect(() => {
    box.current?.querySelector<HTMLElement>('[data-first-field]')?.focus();
  }, [kind]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      actions.cancel();
      return;
    }
    if (event.key !== 'Tab' || box.current === null) return;
    const controls = [...box.current.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => !(element as HTMLButtonElement).disabled);
    if (controls.length === 0) return;
    const at = controls.indexOf(document.activeElement as HTMLElement);
    const next = event.shiftKey ? (at <= 0 ? controls.length - 1 : at - 1) : (at + 1) % controls.length;
    event.preventDefault();
    controls[next].focus();
  };

  const onValue = (value: string) => actions.change({ value, failed: false, nextMatch: 0, lastMatch: null });
  const annotations = kind === 'Annotation' ? documentAnnotations(engine) : [];
  const codeChoices = kind === 'Code' && !codeLanguages.some((language) => language.value === dialog.value)
    ? [{ value: dialog.value, label: dialog.value }, ...codeLanguages]
    : codeLanguages;
  const valueField = () => {
    const common = { 'data-first-field': annotations.length === 0 ? true : undefined, 'aria-label': label('Value') };
    if (kind === 'Code') {
      return (
        <select {...common} value={dialog.value} onChange={(event) => actions.change({ value: event.target.value, failed: false })}>
          {codeChoices.map((language) => (
            <option key={language.value} value={language.value}>
              {language.value === '' ? t('editor.codeLanguage.plain') : language.label}
            </option>
          ))}
        </select>
      );
    }
    if (kind === 'BlockColor') {
      return (
        <select {...common} value={dialog.value} onChange={(event) => actions.change({ value: event.target.value, failed: false })}>
          {proseBlockColors.map((color) => <option key={color} value={color}>{t(`editor.blockColor.${color}`)}</option>)}
        </select>
      );
    }
    if (kind === 'TextColor' || kind === 'Highlight') {
      return <input {...common} type="color" value={dialog.value} onChange={(event) => actions.change({ value: event.target.value, failed: false })} />;
    }
    return <input {...common} type="text" value={dialog.value} onChange={(event) => onValue(event.target.value)} />;
  };

  return (
    <div
      ref={box}
      role="dialog"
      aria-modal="true"
      aria-label={label(kind)}
      className="tavrin-tool-dialog"
      onKeyDown={onKeyDown}
      style={{
        position: 'fixed', inset: 12, padding: 20, zIndex: 40, overflow: 'auto', border: '1px solid #aaa',
        background: 'var(--prose-dialog, Canvas)', color: 'CanvasText', display: 'flex', flexDirection: 'column', gap: 12,
      }}
    >
      <h2 style={{ margin: 0, fontSize: '1.1em' }}>{label(kind)}</h2>
      {annotations.length > 0 && (
        <div role="group" aria-label={label('Annotation')} style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
          {annotations.map((annotation, index) => (
            <button
              key={annotation.id}
              type="button"
              data-first-field={index === 0 ? true : undefined}
              aria-pressed={dialog.annotation === annotation.id}
              onClick={() => actions.change({ annotation: annotation.id, value: annotation.text, failed: false })}
            >
              {annotation.text}
            </button>
          ))}
        </div>
      )}
      <label style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
        <span>{label('Value')}</span>
        {valueField()}
      </label>
      {kind === 'Link' && (
        <label style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
          <span>{label('InternalBlock')}</span>
          <select aria-label={label('InternalBlock')} value={dialog.value.startsWith('#') ? dialog.value : ''} onChange={(event) => onValue(event.target.value)}>
            <option value="">—</option>
            {engine.linkTargets().map((target) => (
              <option key={target.id} value={`#${encodeURIComponent(target.id)}`}>{target.label || label('UntitledBlock')}</option>
            ))}
          </select>
        </label>
      )}
      {kind === 'Link' && (
        <ProseLinkPreview value={dialog.value} load={loadLinkPreview}
          labels={{ loading: label('PreviewLoading'), unavailable: label('PreviewUnavailable') }} />
      )}
      {kind === 'Caption' && (
        <>
          <label style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
            <span>{label('Alt')}</span>
            <input type="text" value={dialog.alt} onChange={(event) => actions.change({ alt: event.target.value, failed: false })} />
          </label>
          <label style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
            <span>{label('Width')}</span>
            <input type="number" min={32} max={1920} value={dialog.width} onChange={(event) => actions.change({ width: event.target.value, failed: false })} />
          </label>
        </>
      )}
      {kind === 'Find' && (
        <>
          <label style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
            <span>{label('Replacement')}</span>
            <input type="text" value={dialog.replacement} onChange={(event) => actions.change({ replacement: event.target.value })} />
          </label>
          <div style={{ display: 'flex', gap: 8, flexWrap: 'wrap' }}>
            <button type="button" onClick={actions.next}>{label('Next')}</button>
            <button type="button" onClick={() => actions.replace(false)}>{label('Replace')}</button>
            <button type="button" onClick={() => actions.replace(true)}>{label('ReplaceAll')}</button>
          </div>
        </>
      )}
      {dialog.failed && <p role="alert" style={{ margin: 0, color: '#b3261e' }}>{label('Failed')}</p>}
      <div style={{ display: 'flex', gap: 8, flexWrap: 'wrap' }}>
        {kind !== 'Find' && <button type="button" onClick={actions.apply}>{label('Apply')}</button>}
        {(kind === 'Link' || (kind === 'Annotation' && dialog.annotation !== null)) && (
          <button type="button" onClick={actions.remove}>{label('Delete')}</button>
        )}
        <button type="button" onClick={actions.cancel}>{label('Cancel')}</button>
      </div>
    </div>
  );
}
