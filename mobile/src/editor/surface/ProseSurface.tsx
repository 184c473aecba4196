import {
  type CSSProperties, type PointerEvent as ReactPointerEvent, useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore,
} from 'react';
import { ProseV2Tools, type ToolDialogRequest } from '@/editor/toolbar';
import { CheckpointStatusStore } from './checkpointStatus';
import { ProseDocumentHeader } from './ProseDocumentHeader';
import { ProseV2Workspace, type WorkspaceRequest } from './ProseV2Workspace';
import { SurfaceCommands } from './surfaceCommands';
import { SurfaceController } from './surfaceController';
import type { SurfaceInputs } from './surfaceInputs';
import { useSurfaceFont } from './surfaceFont';
import { SURFACE_STYLE } from './surfaceStyle';
import { fontStack } from '@/theme/fontStacks';

const TOOL_BUTTONS = ['Bold', 'Italic', 'Text color', 'Highlight', 'Undo', 'Redo', 'Preview', 'Retry save'] as const;
type ToolButton = (typeof TOOL_BUTTONS)[number];

const BUTTON_STYLE: Record<string, CSSProperties> = {
  'Text color': { color: '#b02020' },
  Highlight: { background: '#fff299' },
};

// Reports whether the body is one empty text block and no composition is open, now and after every change.
function watchBlank(surface: SurfaceController, report: (blank: boolean) => void): () => void {
  let composing = false;
  const check = () => {
    const doc = surface.engine.state.doc;
    report(!composing && doc.childCount === 1 && doc.firstChild?.isTextblock === true && doc.firstChild.content.size === 0);
  };
  const start = () => {
    composing = true;
    check();
  };
  const end = () => {
    composing = false;
    check();
  };
  const dom = surface.view.dom;
  dom.addEventListener('compositionstart', start);
  dom.addEventListener('compositionend', end);
  const unsubscribe = surface.engine.subscribe(check);
  check();
  return () => {
    unsubscribe();
    dom.removeEventListener('compositionstart', start);
    dom.removeEventListener('compositionend', end);
  };
}

// The surface's own save status line.
function SaveStatus({ store, label }: { store: CheckpointStatusStore; label(name: string): string }) {
  const status = useSyncExternalStore(store.subscribe, store.get);
  return <output aria-label={label('Save status')} data-status={status} className="tavrin-save-status">{label(status)}</output>;
}

/**
 * The editor surface: the writer's document in an editable view with its header, tool row and preview. It
 * checkpoints every change to its host and reports where the writer is; a new identity mounts a new editor.
 */
export default function ProseSurface(props: SurfaceInputs) {
  const inputs = useRef(props);
  inputs.current = props;
  const root = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const mount = useRef<HTMLDivElement>(null);
  const previewElement = useRef<HTMLDivElement>(null);
  const controller = useRef<SurfaceController | null>(null);
  const commands = useRef<SurfaceCommands | null>(null);
  // Kept outside the surface's state: a checkpoint renders the status line, not the surface.
  const [status] = useState(() => new CheckpointStatusStore());
  const [dialogRequest, setDialogRequest] = useState<(ToolDialogRequest & { owner: string }) | null>(null);
  const [more, setMore] = useState<boolean | undefined>(undefined);
  const [panelRequest, setPanelRequest] = useState<(WorkspaceRequest & { owner: string }) | null>(null);
  // The body holds nothing yet (and no composition is open): the placeholder shows where the words will go.
  const [blank, setBlank] = useState(false);
  const pageBelow = useRef<HTMLDivElement>(null);
  const { documentId, surfaceId, sessionEpoch } = props.identity;
  // A request belongs to the editor it was made in; the next identity's panel never sees it.
  const owner = `${documentId}/${surfaceId}/${sessionEpoch}`;

  // A layout effect, so that on unmount the last checkpoint is handed to the host before the host's own
  // passive clean-up flushes its saves.
  useLayoutEffect(() => {
    const current = inputs.current;
    const surface = new SurfaceController(
      {
        mount: mount.current as HTMLElement,
        scroller: scroller.current as HTMLElement,
        inputs: () => inputs.current,
        showStatus: status.set,
        preview: previewElement.current as HTMLElement,
        openDialog: (kind) => setDialogRequest((last) => ({ kind, sequence: (last?.sequence ?? 0) + 1, owner })),
      },
      { documentId, surfaceId, sessionEpoch },
      current.initial,
      current.initialPosition,
    );
    controller.current = surface;
    const stopBlank = watchBlank(surface, setBlank);
    commands.current = new SurfaceCommands(surface, {
      togglePreview: () => surface.togglePreview(),
      toggleMore: () => setMore((open) => !open),
      requestPanel: (panel) => setPanelRequest((last) => ({ panel, sequence: (last?.sequence ?? 0) + 1, owner })),
    });
    status.set('saved');
    setDialogRequest(null);
    setPanelRequest(null);
    return () => {
      stopBlank();
      controller.current = null;
      commands.current = null;
      void surface.teardown();
    };
  }, [documentId, surfaceId, sessionEpoch]);

  useEffect(() => {
    controller.current?.presentCharacters();
  }, [props.characters]);

  useEffect(() => {
    controller.current?.refreshPreview();
  }, [props.characters, props.readingPresentation]);

  // A new interaction epoch makes every deferred insertion stale.
  const epoch = useRef(props.interactionEpoch);
  useEffect(() => {
    if (epoch.current === props.interactionEpoch) return;
    epoch.current = props.interactionEpoch;
    controller.current?.cancelIntent();
  }, [props.interactionEpoch]);

  const fontFamily = useSurfaceFont(props.font);
  // The caret at the start or the end of the text, the editor focused.
  const focusText = (where: 'start' | 'end') => {
    const surface = controller.current;
    if (surface === null) return;
    surface.engine.select(where === 'start' ? 0 : surface.engine.state.doc.content.size);
    surface.view.focus();
  };
  // A press on the page below the text (or beside it, lower than its last line) puts the caret at its end.
  const pressPage = (event: ReactPointerEvent<HTMLDivElement>) => {
    const surface = controller.current;
    if (surface === null || event.button !== 0) return;
    if (event.target !== event.currentTarget && event.target !== pageBelow.current) return;
    if (event.clientY <= surface.view.dom.getBoundingClientRect().bottom) return;
    event.preventDefault();
    focusText('end');
  };
  const currentEngine = useCallback(() => controller.current?.engine ?? null, []);
  const currentView = useCallback(() => controller.current?.view ?? null, []);

  useEffect(() => {
    const list = props.commands ?? [];
    if (list.length === 0 || commands.current === null) return;
    void commands.current.run(list, (result) => void Promise.resolve(inputs.current.onCommandResult?.(result)).catch(() => undefined));
  }, [props.commands]);

  const labels = props.labels ?? {};
  const label = (name: string) => labels[name] ?? name;
  const act = (name: ToolButton) => {
    const surface = controller.current;
    if (surface === null) return;
    switch (name) {
      case 'Bold':
        surface.engine.format('strong');
        return;
      case 'Italic':
        surface.engine.format('em');
        return;
      case 'Text color':
        surface.engine.format('textColor', { color: '#b02020' });
        return;
      case 'Highlight':
        surface.engine.format('highlight', { color: '#fff299' });
        return;
      case 'Undo':
      case 'Redo':
        surface.history(name === 'Undo' ? 'undo' : 'redo');
        return;
      case 'Preview':
        surface.togglePreview();
        return;
      case 'Retry save':
        void surface.checkpoint();
    }
  };

  const dark = props.dark === true;
  const typography = props.typography;
  const rootStyle: CSSProperties = {
    fontFamily,
    fontSize: typography ? `${typography.fontSize}px` : undefined,
    lineHeight: typography ? `${typography.lineHeight}px` : undefined,
    color: props.palette?.foreground ?? (dark ? '#eee' : '#202020'),
    background: props.palette?.background ?? (dark ? '#171717' : '#fff'),
    display: 'flex', flexDirection: 'column', height: '100%', overflow: 'hidden',
  };
  const external = props.externalToolbar === true;
  const maxWidth = typography ? `${typography.maxWidth}px` : undefined;
  const reading = props.readingPresentation;
  const previewStyle: CSSProperties = {
    flex: 1, overflow: 'auto', whiteSpace: 'pre-wrap', padding: '16px 0', boxSizing: 'border-box',
    writingMode: props.verticalPreview === true ? 'vertical-rl' : 'horizontal-tb',
    ...(reading ? { fontSize: `${reading.fontSize}px`, lineHeight: `${reading.lineHeight}px`, letterSpacing: `${reading.letterSpacing}px` } : {}),
    ...(reading?.fontFamily ? { fontFamily: fontStack(reading.fontFamily) } : {}),
  };
  const previewWidth = reading ? `${reading.maxWidth}px` : maxWidth;
  return (
    <div ref={root} className={`tavrin-prose-surface${external ? ' tavrin-external-toolbar' : ''}`} style={rootStyle}>
      <style>{SURFACE_STYLE}</style>
      <div role="toolbar" aria-label={label('Editor v2 tools')} className="tavrin-tool-row">
        {TOOL_BUTTONS.map((name) => (
          <button
            key={name}
            type="button"
            className="tavrin-tool"
            style={{ ...BUTTON_STYLE[name], ...(dark ? { background: '#ffffff0d' } : {}) }}
            onPointerDown={(event) => {
              event.preventDefault();
              act(name);
            }}
            onKeyDown={(event) => {
              if (event.key === 'Enter' || event.key === ' ') {
                event.preventDefault();
                act(name);
              }
            }}
          >
            {label(name)}
          </button>
        ))}
        {props.richTools === true && (
          <ProseV2Tools
            key={owner}
            current={() => controller.current?.engine ?? null}
            focus={() => controller.current?.view.focus()}
            labels={props.labels}
            action={(name) => void controller.current?.documentAction(name)}
            availableActions={props.documentActions}
            dialogRequest={dialogRequest?.owner === owner ? dialogRequest : null}
            loadLinkPreview={props.loadLinkPreview}
            expanded={external ? false : more}
          />
        )}
        <SaveStatus store={status} label={label} />
      </div>
      {props.richTools === true && (
        <ProseV2Workspace key={owner} current={currentEngine} view={currentView} labels={props.labels}
          request={panelRequest?.owner === owner ? panelRequest : null} hideActions={external} />
      )}
      <div ref={scroller} className="tavrin-prose-content" style={{ flex: 1, overflow: 'auto', display: 'flex', flexDirection: 'column' }}
        onPointerDown={pressPage}>
        {props.documentHeading && (
          <div style={{ maxWidth, margin: '0 auto', width: '100%', flex: 'none' }}>
            <ProseDocumentHeader
              value={props.documentHeading}
              onTitle={(title) => void Promise.resolve(inputs.current.onTitleChange?.(title)).catch(() => undefined)}
              onBook={() => void Promise.resolve(inputs.current.onChooseBook?.()).catch(() => undefined)}
              onAdopt={() => void Promise.resolve(inputs.current.onAdoptDocument?.()).catch(() => undefined)}
              onIntent={() => controller.current?.cancelIntent()}
              onEnter={() => focusText('start')}
            />
          </div>
        )}
        {/* The page grows below the text, so a press anywhere under it reaches the writer's words. */}
        <div ref={pageBelow} style={{ maxWidth, margin: '0 auto', width: '100%', flex: '1 0 auto', position: 'relative' }}>
          <div ref={mount} />
          {blank && props.documentHeading?.bodyPlaceholder !== undefined && (
            <div aria-hidden="true" className="tavrin-body-placeholder"
              style={{ position: 'absolute', top: 16, left: 16, right: 16, pointerEvents: 'none', color: props.documentHeading.muted ?? '#8888' }}>
              {props.documentHeading.bodyPlaceholder}
            </div>
          )}
        </div>
      </div>
      {/* The controller draws the preview into this element and shows it in place of the text. */}
      <div ref={previewElement} role="document" aria-label={label('Editor v2 preview')} className="tavrin-prose-preview"
        style={{ ...previewStyle, ['--preview-width' as string]: previewWidth ?? 'none' }} />
    </div>
  );
}
