import './overlay.css';
import { createContext, useCallback, useContext, useEffect, useMemo, useReducer, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/kit/Button';
import { CoachmarkContext, CoachmarkLayerContext } from '@/kit/CoachmarkContext';
import { FullScreenOverlayContext } from '@/kit/overlayContexts';
import { setConsentDialogPresenter } from '@/monitoring/analytics/AnalyticsMonitor';
import { FullScreenOverlay } from './Modal';
import { ModalView } from './ModalView';
import {
  OverlayActionsContext, OverlayBackHandlerContext, OverlayStateContext,
  type BackHandlerRegistrar, type OverlayActions, type OverlayApi,
} from './OverlayContext';
import { overlayQueue } from './overlayQueue';
import type { OverlayEntry, OverlayRequest } from './overlayRequest';
import { SheetView } from './SheetView';
import { useEscapeKey } from './useEscapeKey';
import { useOverlayDraft } from './useOverlayDraft';

interface LayerControls {
  queue: readonly OverlayEntry[];
  dismissFront(): void;
  hide(id?: number, finished?: boolean): void;
}

const LayerContext = createContext<LayerControls | null>(null);

// What the kit's loading indicator is shown in when it covers everything.
function UndismissableOverlay({ children }: { children?: ReactNode }) {
  return <FullScreenOverlay visible dismissible={false} onClose={() => undefined}>{children}</FullScreenOverlay>;
}

/** Props of `OverlayProvider`. */
export interface OverlayProviderProps {
  children?: ReactNode;
  /** Draw the layer after the children (default); false leaves it to `OverlayViewport`. */
  renderHost?: boolean;
}

/** Holds the overlay queue and shows its front entry in one full-screen layer above the screens. */
export function OverlayProvider({ children, renderHost = true }: OverlayProviderProps) {
  const [queue, dispatch] = useReducer(overlayQueue, []);
  const counter = useRef(0);
  const queueRef = useRef(queue);
  queueRef.current = queue;

  const actions = useMemo<OverlayActions>(() => ({
    show: (request: OverlayRequest) => {
      counter.current += 1;
      dispatch({ type: 'show', entry: { ...request, id: counter.current } });
      return counter.current;
    },
    hide: (id?: number, finished = false) => {
      if (finished && id !== undefined) dispatch({ type: 'finished', id });
      else dispatch({ type: 'hide', id });
    },
    update: (id: number, request: OverlayRequest) => dispatch({ type: 'update', id, request }),
  }), []);

  const active = queue.length > 0;
  const api = useMemo<OverlayApi>(() => ({ ...actions, active, clear: () => dispatch({ type: 'clear' }) }), [actions, active]);

  const dismissFront = useCallback(() => {
    const front = queueRef.current[0];
    if (!front || front.closing || front.dismissible === false) return;
    front.onDismiss?.();
    if (!front.controlled) actions.hide(front.id);
  }, [actions]);

  useEffect(() => {
    setConsentDialogPresenter((request) => {
      actions.show({ kind: 'modal', title: request.title, description: request.description, dismissible: false, actions: request.actions });
    });
    return () => setConsentDialogPresenter(null);
  }, [actions]);

  const layer = useMemo<LayerControls>(() => ({ queue, dismissFront, hide: actions.hide }), [queue, dismissFront, actions]);

  return (
    <OverlayActionsContext.Provider value={actions}>
      <OverlayStateContext.Provider value={api}>
        <LayerContext.Provider value={layer}>
          <FullScreenOverlayContext.Provider value={UndismissableOverlay}>
            {children}
            {renderHost ? <OverlayLayer /> : null}
          </FullScreenOverlayContext.Provider>
        </LayerContext.Provider>
      </OverlayStateContext.Provider>
    </OverlayActionsContext.Provider>
  );
}

/** Draws the overlay layer where it is placed (for a provider with renderHost false). */
export function OverlayViewport() {
  if (!useContext(LayerContext)) throw new Error('OverlayViewport must be used inside OverlayProvider');
  return <OverlayLayer />;
}

function OverlayLayer() {
  const { queue, dismissFront } = useContext(LayerContext) as LayerControls;
  const coachmarks = useContext(CoachmarkContext);
  const seen = useRef(new Set<number>());
  const backHandler = useRef<(() => void) | null>(null);
  const restoreFocus = useRef<HTMLElement | null>(null);
  const front = queue[0];
  if (front) seen.current.add(front.id);
  for (const id of seen.current) if (!queue.some((entry) => entry.id === id)) seen.current.delete(id);

  const registrar = useCallback<BackHandlerRegistrar>((handler) => {
    backHandler.current = handler;
    return () => { if (backHandler.current === handler) backHandler.current = null; };
  }, []);

  const closeHost = useCallback(() => {
    if (front && coachmarks?.dismissPresented(String(front.id))) return;
    if (backHandler.current) backHandler.current();
    else dismissFront();
  }, [front, coachmarks, dismissFront]);

  // Escape belongs to the front overlay.
  useEscapeKey(front !== undefined && !front.closing, closeHost);

  const empty = queue.length === 0;
  useEffect(() => {
    if (!empty) {
      if (!restoreFocus.current) restoreFocus.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      return undefined;
    }
    const element = restoreFocus.current;
    restoreFocus.current = null;
    if (!element) return undefined;
    const frame = requestAnimationFrame(() => {
      const current = document.activeElement;
      if (element.isConnected && (!current || current === document.body)) element.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [empty]);

  if (empty) return null;
  return (
    <div className={['overlay-layer', front?.animationType === 'none' ? '' : 'overlay-layer--fade'].join(' ')} data-testid="overlay-layer">
      {queue.filter((entry) => seen.current.has(entry.id)).map((entry) => (
        <OverlayEntryView key={entry.id} entry={entry} front={entry === front} registrar={registrar} />
      ))}
    </div>
  );
}

function OverlayEntryView({ entry, front, registrar }: { entry: OverlayEntry; front: boolean; registrar: BackHandlerRegistrar }) {
  const { t } = useTranslation();
  const { dismissFront, hide } = useContext(LayerContext) as LayerControls;
  const coachmarks = useContext(CoachmarkContext);
  const active = front && !entry.closing;
  const draft = useOverlayDraft(active, dismissFront, entry.hasUnsavedChanges ?? false, entry.trackInputDraft ?? true);
  const danger = entry.actions?.some((action) => action.variant === 'danger') ?? false;
  const layer = String(entry.id);
  const onExited = useCallback(() => hide(entry.id, true), [hide, entry.id]);

  const press = async (onPress: (() => void | Promise<void>) | undefined) => {
    if (!onPress) return draft.requestClose();
    try {
      await onPress();
    } catch {
      return; // A failed action leaves its overlay open.
    }
    hide(entry.id);
  };
  const body = (
    <>
      {entry.content}
      {entry.actions?.length ? (
        <div style={{ display: 'flex', gap: 12, marginTop: entry.content ? 24 : 0 }}>
          {entry.actions.map((action) => (
            <Button
              key={action.label}
              label={action.label}
              variant={action.variant === 'secondary' ? 'ghost' : action.variant ?? 'primary'}
              shape="pill"
              disabled={action.disabled}
              style={{ flex: 1 }}
              onPress={() => void press(action.onPress)}
            />
          ))}
        </div>
      ) : null}
    </>
  );
  const common = {
    visible: !entry.closing,
    hosted: true,
    title: entry.title,
    header: entry.header,
    description: entry.description,
    onClose: dismissFront,
    dismissible: entry.dismissible ?? true,
    closeLabel: entry.closeLabel ?? t('common.actions.close'),
    draft,
  };
  return (
    <div
      className="overlay-entry"
      data-overlay-id={entry.id}
      aria-hidden={front ? undefined : true}
      inert={front ? undefined : true}
      style={{ display: front ? undefined : 'none' }}
    >
      <CoachmarkLayerContext.Provider value={layer}>
        <OverlayBackHandlerContext.Provider value={front ? registrar : null}>
          {entry.kind === 'bottom-sheet' ? (
            <SheetView {...common} wide={entry.wide} translucent={entry.translucent} onExited={onExited}>{body}</SheetView>
          ) : (
            <ModalView
              {...common}
              icon={entry.icon ?? (danger ? 'delete' : 'info')}
              destructive={entry.destructive ?? danger}
              compact={entry.compact ?? entry.content == null}
              wide={entry.wide ?? false}
              fullScreen={entry.fullScreen ?? false}
              opaque={entry.opaque}
            >
              {entry.content != null || entry.actions?.length ? body : null}
            </ModalView>
          )}
        </OverlayBackHandlerContext.Provider>
        {coachmarks ? coachmarks.viewport(layer, active) : null}
      </CoachmarkLayerContext.Provider>
    </div>
  );
}
