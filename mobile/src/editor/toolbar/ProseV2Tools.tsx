import { type KeyboardEvent, useEffect, useRef, useState } from 'react';
import type { ProseEngine } from '@/editor/prose';
import { type MoreTool, moreTools } from './moreTools';
import {
  type ToolDialogKind, type ToolDialogState, applyToolDialog, deleteInToolDialog, findNext, openToolDialog, replaceMatches,
} from './toolDialog';
import { type LinkPreviewLoader, ToolDialog } from './ToolDialog';
import { type ToolLabels, toolLabel } from './toolLabels';

/** A request from outside to open a dialog; a new sequence opens it again. */
export interface ToolDialogRequest {
  kind: ToolDialogKind;
  sequence: number;
}

/**
 * The "More tools" panel beside the editor and its dialogs. `current()` answers the mounted engine (none while
 * there is none), `focus()` gives the editor focus back, `action(name)` runs a document action of the host.
 */
export function ProseV2Tools({ current, focus, labels, action, availableActions = [], dialogRequest, loadLinkPreview, expanded, blockInteractionProbe = false }: {
  current(): ProseEngine | null;
  focus(): void;
  labels?: ToolLabels;
  action(name: string): void;
  availableActions?: readonly string[];
  dialogRequest?: ToolDialogRequest | null;
  /** Loads the preview the link dialog shows of the address being edited; nothing when there is none. */
  loadLinkPreview?: LinkPreviewLoader;
  expanded?: boolean;
  blockInteractionProbe?: boolean;
}) {
  const [own, setOwn] = useState(false);
  const [dialog, setDialog] = useState<ToolDialogState | null>(null);
  const open = expanded ?? own;
  const label = (name: string) => toolLabel(labels, name);
  const latest = useRef({ current, dialog });
  latest.current = { current, dialog };

  const openDialog = (kind: ToolDialogKind) => {
    const engine = latest.current.current();
    if (engine !== null) setDialog(openToolDialog(engine, kind));
  };

  const requested = useRef(dialogRequest);
  requested.current = dialogRequest;
  useEffect(() => {
    if (requested.current) openDialog(requested.current.kind);
    // Only a new sequence opens the dialog, so a host that renders again does not reopen a closed one.
  }, [dialogRequest?.sequence]); // eslint-disable-line react-hooks/exhaustive-deps

  const close = () => {
    setDialog(null);
    focus();
  };

  const press = (tool: MoreTool) => {
    if (latest.current.dialog !== null) return;
    if ('action' in tool) return action(tool.action);
    if ('dialog' in tool) return openDialog(tool.dialog);
    const engine = current();
    if (engine === null) return;
    if ('mark' in tool) {
      engine.format(tool.mark);
      return;
    }
    if (engine.tool(tool.command, tool.value) === 'applied' && tool.refocus) focus();
  };

  const onKey = (tool: MoreTool) => (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    press(tool);
  };

  const engine = current();
  return (
    <div className="tavrin-more-tools" data-open={open}>
      <button type="button" aria-expanded={open} className="tavrin-more-toggle" onClick={() => setOwn(!open)}>
        {label('More')}
      </button>
      {open && (
        <div role="group" aria-label={label('More')} style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
          {moreTools(availableActions, blockInteractionProbe).map((tool) => (
            <button
              key={tool.label + (tool.text ?? '')}
              type="button"
              onPointerDown={(event) => {
                event.preventDefault();
                press(tool);
              }}
              onKeyDown={onKey(tool)}
            >
              {label(tool.label) + (tool.text ?? '')}
            </button>
          ))}
        </div>
      )}
      {dialog !== null && engine !== null && (
        <ToolDialog
          engine={engine}
          dialog={dialog}
          labels={labels}
          loadLinkPreview={loadLinkPreview}
          actions={{
            change: (next) => setDialog((now) => (now ? { ...now, ...next } : now)),
            apply: () => {
              if (applyToolDialog(engine, dialog)) close();
              else setDialog({ ...dialog, failed: true });
            },
            remove: () => {
              if (deleteInToolDialog(engine, dialog)) close();
            },
            cancel: close,
            next: () => setDialog(findNext(engine, dialog)),
            replace: (all) => setDialog(replaceMatches(engine, dialog, all)),
          }}
        />
      )}
    </div>
  );
}
