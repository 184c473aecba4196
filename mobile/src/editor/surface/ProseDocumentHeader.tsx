import { useEffect, useRef, useState } from 'react';
import { useComposedText } from './composedText';
import type { DocumentHeading } from './surfaceInputs';
import { optionalFontStack } from '@/theme/fontStacks';

/** The header above the text: the book button, the title field and a muted line of statistics. */
export function ProseDocumentHeader({ value, onTitle, onBook, onAdopt, onIntent, onEnter }: {
  value: DocumentHeading;
  onTitle(title: string): void;
  onBook(): void;
  onAdopt(): void;
  onIntent(): void;
  /** Enter in the title: the writer goes on to the text. */
  onEnter?(): void;
}) {
  const [title, setTitle] = useState(value.title);
  const focused = useRef(false);
  const composed = useComposedText(setTitle, onTitle);
  // While the field has focus it keeps its own text.
  useEffect(() => {
    if (!focused.current) setTitle(value.title);
  }, [value.title]);
  const muted = { color: value.muted, fontSize: 12 };
  return (
    <div className="tavrin-document-heading" style={{ padding: '16px 16px 8px' }} onFocusCapture={onIntent} onPointerDownCapture={onIntent}>
      <button type="button" aria-label={value.bookLabel} onClick={onBook} style={{
        maxWidth: '100%', padding: '4px 12px', borderRadius: 999, border: `1px solid ${value.muted ?? 'currentColor'}`, background: 'transparent',
        color: 'inherit', font: 'inherit', fontSize: 13, lineHeight: '20px', cursor: 'pointer', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap',
      }}>{value.bookTitle}</button>
      <input
        aria-label={value.titleLabel}
        placeholder={value.titlePlaceholder}
        value={title}
        style={{
          display: 'block', width: '100%', font: 'inherit', fontWeight: 700, fontSize: 30, lineHeight: '40px', minHeight: 48,
          margin: '12px 0 8px', fontFamily: optionalFontStack(value.headingFontFamily), border: 'none', background: 'transparent', color: 'inherit',
        }}
        onFocus={() => {
          focused.current = true;
        }}
        onBlur={(event) => {
          focused.current = false;
          onTitle(event.currentTarget.value);
        }}
        {...composed}
        onKeyDown={(event) => {
          // Enter that ends a composition stays with the input method; a plain Enter moves on to the text.
          if (event.key !== 'Enter' || event.nativeEvent.isComposing || event.keyCode === 229) return;
          if (event.shiftKey || event.altKey || event.ctrlKey || event.metaKey) return;
          event.preventDefault();
          onTitle(event.currentTarget.value);
          onEnter?.();
        }}
      />
      <div style={{ display: 'flex', gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
        <span style={muted}>{value.statistics}</span>
        <span style={muted}>{value.storageNote}</span>
        {value.adoptLabel !== undefined && <button type="button" style={muted} onClick={onAdopt}>{value.adoptLabel}</button>}
      </div>
    </div>
  );
}
