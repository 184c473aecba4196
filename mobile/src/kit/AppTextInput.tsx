import { forwardRef, useContext, useEffect, useId, useImperativeHandle, useRef, type CSSProperties, type InputHTMLAttributes } from 'react';
import { InputColorContext, UIFontContext } from '@/theme/ThemeContext';
import { EditScopeContext } from './EditScopeProvider';
import { KeyboardInputContext, OverlayDraftContext } from './overlayContexts';
import { fontStack, textFace } from './textFont';
import { fallbackFonts } from '@/theme/fontStacks';

/** Props of `AppTextInput`. */
export interface AppTextInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'style'> {
  className?: string;
  style?: CSSProperties;
  fontRole?: 'heading' | 'code' | 'body';
  value?: string;
  onChangeText?: (text: string) => void;
  multiline?: boolean;
  /** Selection and caret colour; defaults to the theme's input colour. */
  selectionColor?: string;
}

const SIX_DIGIT_HEX = /^#[0-9a-f]{6}$/i;

/**
 * A text input in the resolved typography that registers its text with the overlay's unsaved-input
 * guard, its focus with the edit scope, and itself with the keyboard-aware scroll view.
 */
export const AppTextInput = forwardRef<HTMLInputElement, AppTextInputProps>(function AppTextInput(
  { className, style, fontRole, value, onChangeText, multiline = false, selectionColor, onFocus, onBlur, onCompositionStart, onCompositionEnd, ...rest },
  forwarded,
) {
  const key = useId();
  const element = useRef<HTMLInputElement>(null);
  useImperativeHandle(forwarded, () => element.current as HTMLInputElement);
  const draft = useContext(OverlayDraftContext);
  const scope = useContext(EditScopeContext);
  const keyboard = useContext(KeyboardInputContext);
  const typography = useContext(UIFontContext);
  const inputColor = useContext(InputColorContext);
  const color = selectionColor ?? inputColor;

  useEffect(() => {
    if (!draft?.active) return undefined;
    draft.setInput(key, value ?? '');
    return () => draft.removeInput(key);
  }, [draft, key, value]);

  useEffect(() => scope?.register(key, { focus: () => element.current?.focus() }), [scope, key]);

  const face = textFace(fontRole === 'heading', typography);
  const family = fontRole === 'code' ? fallbackFonts('mono') : face.family ? fontStack(face.family) : undefined;
  const resolved: CSSProperties = {
    ...style,
    fontFamily: family,
    fontWeight: face.fontWeight,
    caretColor: color,
    ['--input-selection' as string]: SIX_DIGIT_HEX.test(color) ? `${color}40` : color,
  };
  // A text area takes the same props here; typed as an input to keep one event type.
  const Element = (multiline ? 'textarea' : 'input') as 'input';
  return (
    <Element
      {...rest}
      ref={element}
      className={['kit-input', className].filter(Boolean).join(' ')}
      style={resolved}
      value={value}
      onChange={(event) => onChangeText?.(event.currentTarget.value)}
      onFocus={(event) => { scope?.focus(key); keyboard?.report(event.currentTarget); onFocus?.(event); }}
      onBlur={(event) => { scope?.blur(key); keyboard?.report(null); onBlur?.(event); }}
      onCompositionStart={(event) => { scope?.composition(key, true); onCompositionStart?.(event); }}
      onCompositionEnd={(event) => { scope?.composition(key, false); onCompositionEnd?.(event); }}
    />
  );
});
