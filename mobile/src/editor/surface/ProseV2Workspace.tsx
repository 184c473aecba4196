import { useEffect, useRef, useState } from 'react';
import type { EditorView } from 'prosemirror-view';
import { reconcileSourceDocument } from '@/editor/manuscript';
import {
  type ManuscriptTemplate, type ProseBookmark, type ProseEngine, type ProseTemplateKind, proseSnapshot, proseTemplates, storedProse,
} from '@/editor/prose';
import { isValidDate } from '@/formats/dates';
import { newSchedulerTaskId, validSchedulerDate, type SchedulerTask } from '@/formats/scheduler';
import { useComposedText } from './composedText';
import { readMarkdownDocument, serializeProseDocument } from './documentText';
import { fallbackFonts } from '@/theme/fontStacks';

/** The workspace's panels. */
export type WorkspacePanel = 'outline' | 'source' | 'template';

/** A request to open a panel (or close it when open); a new sequence asks again. */
export interface WorkspaceRequest {
  panel: WorkspacePanel;
  sequence: number;
}

const PANELS: readonly WorkspacePanel[] = ['outline', 'source', 'template'];
const KINDS: readonly ProseTemplateKind[] = ['manuscript', 'diary', 'scheduler'];

/** The English texts of the workspace, where no label is given. */
const DEFAULTS: Readonly<Record<string, string>> = {
  outline: 'Outline', returnToEdit: 'Back to where I was', source: 'Markdown source', rich: 'Apply source', template: 'Template',
  manuscript: 'Manuscript', diary: 'Diary', scheduler: 'Scheduler', date: 'Date', task: 'Task', addTask: 'Add task',
  deleteTask: 'Delete task', reapplyTemplate: 'Apply template again', close: 'Close',
  readError: 'The document could not be loaded or saved. Your stored content has been preserved.',
};

/** The document as Markdown, without its template. */
const markdownOf = (engine: ProseEngine) => serializeProseDocument(engine.state.doc, engine.state.doc);

/**
 * The workspace beside the text: the outline of headings and bookmarks, the Markdown source, and the
 * document's template (manuscript, diary or scheduler). One panel at a time; none opens while composing.
 */
export function ProseV2Workspace({ current, view, labels, request, hideActions }: {
  current(): ProseEngine | null;
  view(): EditorView | null;
  labels?: Readonly<Record<string, string>>;
  request: WorkspaceRequest | null;
  hideActions: boolean;
}) {
  const [open, setOpen] = useState<WorkspacePanel | null>(null);
  const [failed, setFailed] = useState(false);
  // While a panel is open it reads the document again after every change; closed, typing costs it nothing.
  const [revision, setRevision] = useState(0);
  useEffect(() => {
    if (open === null) return undefined;
    return current()?.subscribe(() => setRevision((count) => count + 1));
  }, [open, current]);
  const text = (name: string) => labels?.[name] ?? DEFAULTS[name] ?? name;
  const toggle = (panel: WorkspacePanel) => {
    const engine = current();
    setFailed(false);
    setOpen((shown) => (shown === panel ? null : engine === null || engine.lifetime.isComposing ? shown : panel));
  };
  const handled = useRef(0);
  useEffect(() => {
    if (request === null || request.sequence === handled.current) return;
    handled.current = request.sequence;
    toggle(request.panel);
    // Only a new request opens or closes a panel.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [request]);

  const engine = current();
  const focusEditor = () => view()?.focus();
  return (
    <div className="tavrin-workspace">
      <div className="tavrin-workspace-actions" hidden={hideActions}>
        {PANELS.map((panel) => (
          <button key={panel} type="button" aria-pressed={open === panel} onClick={() => toggle(panel)}>{text(panel)}</button>
        ))}
      </div>
      {open !== null && engine !== null && (
        <section className="tavrin-workspace-panel" aria-label={text(open)}>
          <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', gap: 8 }}>
            <strong>{text(open)}</strong>
            <button type="button" onClick={() => setOpen(null)}>{text('close')}</button>
          </div>
          {failed && <p role="alert">{text('readError')}</p>}
          {open === 'outline' && <OutlinePanel engine={engine} view={view} text={text} revision={revision} />}
          {open === 'source' && (
            <SourcePanel engine={engine} text={text} onFailed={() => setFailed(true)} onDone={() => {
              setOpen(null);
              focusEditor();
            }} />
          )}
          {open === 'template' && <TemplatePanel engine={engine} text={text} revision={revision} onFailed={() => setFailed(true)} />}
        </section>
      )}
    </div>
  );
}

/** Headings and bookmarked blocks; a jump remembers where the writer was, once, until they go back. */
function OutlinePanel({ engine, view, text, revision }: {
  engine: ProseEngine; view(): EditorView | null; text(name: string): string; revision: number;
}) {
  const [left, setLeft] = useState<ProseBookmark | null>(null);
  const entries = engine.outline();
  const reveal = () => {
    const editor = view();
    if (editor === null) return;
    editor.focus();
    const { node } = editor.domAtPos(editor.state.selection.from);
    (node instanceof Element ? node : node.parentElement)?.scrollIntoView({ block: 'nearest' });
  };
  return (
    <div data-revision={revision}>
      {entries.map((entry) => (
        <button key={`${entry.id}-${entry.position}`} type="button" style={{ display: 'block', paddingInlineStart: 12 * (entry.level - 1) + 8 }}
          onClick={() => {
            if (left === null) setLeft(engine.bookmark());
            const at = engine.blockPosition(entry.id);
            if (at !== null) engine.select(at + 1);
            reveal();
          }}>
          {`${entry.bookmarked ? '★ ' : ''}${entry.label}`}
        </button>
      ))}
      <button type="button" disabled={left === null} onClick={() => {
        const selection = left === null ? null : engine.mappedSelection(left);
        if (selection !== null) engine.select(selection.anchor, selection.head);
        setLeft(null);
        reveal();
      }}>{text('returnToEdit')}</button>
    </div>
  );
}

/** The document as Markdown; applying reads it back, keeping block ids and picture widths of the kept snapshot. */
function SourcePanel({ engine, text, onFailed, onDone }: {
  engine: ProseEngine; text(name: string): string; onFailed(): void; onDone(): void;
}) {
  const [kept] = useState(() => ({ doc: engine.state.doc, revision: engine.summary.revision, markdown: markdownOf(engine) }));
  const [source, setSource] = useState(kept.markdown);
  const apply = () => {
    let next;
    if (source === kept.markdown) next = proseSnapshot(kept.doc, kept.revision);
    else {
      try {
        const read = readMarkdownDocument(source);
        const reconciled = reconcileSourceDocument(storedProse(kept.doc), storedProse(read));
        next = { schemaVersion: 1 as const, revision: kept.revision, doc: { ...reconciled, attrs: { ...reconciled.attrs, template: kept.doc.attrs.template } } };
      } catch {
        onFailed();
        return;
      }
    }
    if (!engine.replaceDocument(next, kept.revision, kept.doc)) onFailed();
    else onDone();
  };
  return (
    <div>
      <textarea aria-label={text('source')} value={source} onChange={(event) => setSource(event.target.value)}
        style={{ width: '100%', minHeight: 240, boxSizing: 'border-box', fontFamily: fallbackFonts('mono') }} />
      <button type="button" onClick={apply}>{text('rich')}</button>
    </div>
  );
}

/** The template choice and, for a diary, its days; for a scheduler, its tasks. */
function TemplatePanel({ engine, text, revision, onFailed }: {
  engine: ProseEngine; text(name: string): string; revision: number; onFailed(): void;
}) {
  const template = (engine.state.doc.attrs.template as ManuscriptTemplate | null) ?? null;
  const kind = template?.kind ?? 'manuscript';
  const change = (next: ProseTemplateKind) => {
    if (!engine.changeTemplate(next, markdownOf(engine))) onFailed();
  };
  const setTemplate = (next: ManuscriptTemplate) => {
    try {
      if (!engine.setTemplate(next)) onFailed();
    } catch {
      onFailed();
    }
  };
  const openDay = (date: string) => {
    if (template === null || !isValidDate(date) || date === template.date) return;
    const doc = engine.state.doc;
    const settled = proseTemplates().settleDiary(template, markdownOf(engine), {
      content: storedProse(doc).content ?? [], annotations: { ...(doc.attrs.annotations as Record<string, string>) },
    }) as ManuscriptTemplate;
    const rich = settled.diaryRich?.[date];
    const entry = settled.diary.entries.find((day) => day.date === date);
    const day = rich ?? { content: storedProse(readMarkdownDocument(entry?.text ?? '')).content ?? [], annotations: {} };
    const next = {
      schemaVersion: 1 as const, revision: engine.summary.revision,
      doc: { type: 'doc', attrs: { ...storedProse(doc).attrs, annotations: day.annotations, template: { ...settled, date } }, content: day.content },
    };
    if (!engine.replaceDocument(next, engine.summary.revision, doc)) onFailed();
  };
  const tasks = template?.scheduler.tasks ?? [];
  const setTasks = (next: readonly SchedulerTask[]) => {
    if (template !== null) setTemplate({ ...template, scheduler: { ...template.scheduler, tasks: next } });
  };
  const editTask = (id: string, change: Partial<SchedulerTask>) => setTasks(tasks.map((task) => (task.id === id ? { ...task, ...change } : task)));
  return (
    <div data-revision={revision}>
      <select aria-label={text('template')} value={kind} onChange={(event) => change(event.target.value as ProseTemplateKind)}>
        {KINDS.map((option) => <option key={option} value={option}>{text(option)}</option>)}
      </select>
      <button type="button" onClick={() => change(kind)}>{text('reapplyTemplate')}</button>
      {template !== null && kind === 'diary' && (
        <div>
          <input type="date" aria-label={text('date')} value={template.date} onChange={(event) => openDay(event.target.value)} />
          {template.diary.entries.map((entry) => (
            <button key={entry.date} type="button" aria-pressed={entry.date === template.date} onClick={() => openDay(entry.date)}>{entry.date}</button>
          ))}
        </div>
      )}
      {template !== null && kind === 'scheduler' && (
        <div>
          <input type="date" aria-label={text('date')} value={template.date} onChange={(event) => {
            if (validSchedulerDate(event.target.value)) setTemplate({ ...template, date: event.target.value });
          }} />
          {tasks.map((task) => (
            <div key={task.id} style={{ display: 'flex', gap: 6, alignItems: 'center' }}>
              <input type="checkbox" aria-label={text('task')} checked={task.done} onChange={(event) => editTask(task.id, { done: event.target.checked })} />
              <TaskText value={task.text} label={text('task')} onCommit={(value) => editTask(task.id, { text: value })} />
              <input type="date" aria-label={text('date')} value={task.date} onChange={(event) => {
                if (validSchedulerDate(event.target.value)) editTask(task.id, { date: event.target.value });
              }} />
              <button type="button" onClick={() => setTasks(tasks.filter((other) => other.id !== task.id))}>{text('deleteTask')}</button>
            </div>
          ))}
          <button type="button" onClick={() => setTasks([...tasks, { id: newSchedulerTaskId(), date: template.date, text: '', done: false }])}>
            {text('addTask')}
          </button>
        </div>
      )}
    </div>
  );
}

/** A task's text, sent on every change outside an input method composition and once the composition ends. */
function TaskText({ value, label, onCommit }: { value: string; label: string; onCommit(value: string): void }) {
  const [draft, setDraft] = useState(value);
  const composed = useComposedText(setDraft, onCommit);
  useEffect(() => setDraft(value), [value]);
  return <input aria-label={label} value={draft} {...composed} />;
}
