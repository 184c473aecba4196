import { useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useThemeColors } from '@/kit/useThemeColors';
import { useElementWidth } from '../../useElementWidth';
import { SidebarWidget } from './SidebarWidget';
import type { SidebarWidgets as WidgetsState } from './useSidebarWidgets';
import { AUTO_SCROLL, DRAG_THRESHOLD, autoScrollDirection, nearestIndex } from './widgetDrag';
import {
  WIDGET_GRID_GAP, type SidebarWidgetInfo, type WidgetPosition, findWidgetDrop, placeWidgets, widgetRowTops,
} from './widgetLayout';
import { usePointerDrag } from './usePointerDrag';

/** Props shared by the list and grid arrangements. */
interface ArrangementProps {
  readonly widgets: WidgetsState;
  readonly info: readonly SidebarWidgetInfo[];
  renderContent(id: string): ReactNode;
}

interface DragState {
  readonly id: string;
  readonly dx: number;
  readonly dy: number;
}

function useWidgetFrame(widgets: WidgetsState, info: readonly SidebarWidgetInfo[]) {
  const { t } = useTranslation();
  const byId = new Map(info.map((widget) => [widget.id, widget]));
  const shown = widgets.layout.order.filter((id) => byId.has(id));
  const step = (id: string, by: -1 | 1) => widgets.move(id, shown.indexOf(id) + by);
  const title = (id: string) => t(byId.get(id)?.titleKey ?? id);
  return { byId, shown, step, title };
}

/** The desktop sidebar's list: widgets top to bottom, dragged by their handles to a new place. */
export function WidgetList({ widgets, info, renderContent, scroller }: ArrangementProps & { scroller: () => HTMLElement | null }) {
  const { shown, step, title } = useWidgetFrame(widgets, info);
  const items = useRef(new Map<string, HTMLElement>());
  const [drag, setDrag] = useState<DragState | null>(null);
  const session = useRef<{ id: string; centres: number[]; start: number; scrollStart: number; timer?: ReturnType<typeof setInterval>; y: number } | null>(null);
  const scrollOffset = () => scroller()?.scrollTop ?? 0;
  const stopScrolling = () => clearInterval(session.current?.timer);

  const start = (id: string, clientY: number) => {
    const centres = shown.map((other) => {
      const rect = items.current.get(other)?.getBoundingClientRect();
      return rect ? rect.top + rect.height / 2 : 0;
    });
    session.current = { id, centres, start: centres[shown.indexOf(id)] ?? clientY, scrollStart: scrollOffset(), y: clientY };
    setDrag({ id, dx: 0, dy: 0 });
  };
  const handlers = usePointerDrag({
    onMove(point) {
      const current = session.current;
      if (!current) return;
      current.y = point.clientY;
      setDrag({ id: current.id, dx: 0, dy: point.dy + scrollOffset() - current.scrollStart });
      const element = scroller();
      stopScrolling();
      if (!element) return;
      const rect = element.getBoundingClientRect();
      const direction = autoScrollDirection(point.clientY, rect.top, rect.bottom);
      if (direction !== 0) {
        current.timer = setInterval(() => {
          element.scrollTop += direction * AUTO_SCROLL.step;
          setDrag({ id: current.id, dx: 0, dy: point.dy + scrollOffset() - current.scrollStart });
        }, AUTO_SCROLL.periodMs);
      }
    },
    onDrop(point) {
      const current = session.current;
      stopScrolling();
      session.current = null;
      setDrag(null);
      if (!current) return;
      const travel = point.dy + scrollOffset() - current.scrollStart;
      if (Math.abs(travel) <= DRAG_THRESHOLD) return;
      // Centres were measured before the list scrolled; the dragged centre moved with the pointer and the scroll.
      const target = nearestIndex(current.centres.map((centre) => centre - (scrollOffset() - current.scrollStart)), current.start + point.dy);
      if (target !== shown.indexOf(current.id)) widgets.move(current.id, target);
    },
    onCancel() {
      stopScrolling();
      session.current = null;
      setDrag(null);
    },
  });
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="widget-list">
      {shown.map((id) => (
        <div key={id} ref={(element) => {
          if (element) items.current.set(id, element);
          else items.current.delete(id);
        }} style={{ position: 'relative', zIndex: drag?.id === id ? 2 : undefined, transform: drag?.id === id ? `translateY(${drag.dy}px)` : undefined }}>
          <SidebarWidget id={id} title={title(id)} collapsed={widgets.layout.collapsed.includes(id)} dragging={drag?.id === id}
            onHandlePointerDown={(event) => {
              start(id, event.clientY);
              handlers(event);
            }}
            onStep={(by) => step(id, by)} onRemove={() => widgets.remove(id)} onToggle={() => widgets.toggle(id)}>
            {renderContent(id)}
          </SidebarWidget>
        </div>
      ))}
    </div>
  );
}

/** The embedded two-column grid of narrow layouts: widgets in their cells, dropped into a dashed slot or reordered. */
export function WidgetGrid({ widgets, info, renderContent }: ArrangementProps) {
  const colors = useThemeColors();
  const { byId, shown, step, title } = useWidgetFrame(widgets, info);
  const [grid, width] = useElementWidth<HTMLDivElement>();
  const [drag, setDrag] = useState<(DragState & { slot: WidgetPosition | null }) | null>(null);
  const placements = placeWidgets(widgets.layout, info);
  const rowTops = widgetRowTops(placements, widgets.layout.collapsed);
  const columnWidth = Math.max(0, (width - WIDGET_GRID_GAP) / 2);
  const pitch = columnWidth + WIDGET_GRID_GAP;
  const frameOf = (placement: (typeof placements)[number]) => ({
    left: placement.column * pitch,
    top: rowTops[placement.row] ?? 0,
    width: placement.columns * columnWidth + (placement.columns - 1) * WIDGET_GRID_GAP,
    height: Math.max(0, (rowTops[placement.row + placement.rows] ?? 0) - (rowTops[placement.row] ?? 0) - WIDGET_GRID_GAP),
  });
  const dragged = useRef<string | null>(null);
  const handlers = usePointerDrag({
    onMove(point) {
      const id = dragged.current;
      const placement = placements.find((entry) => entry.id === id);
      if (!id || !placement) return;
      const frame = frameOf(placement);
      const slot = findWidgetDrop({ left: frame.left + point.dx, top: frame.top + point.dy }, placement, placements, width, rowTops);
      setDrag({ id, dx: point.dx, dy: point.dy, slot });
    },
    onDrop(point) {
      const id = dragged.current;
      dragged.current = null;
      const slot = drag?.slot ?? null;
      setDrag(null);
      const placement = placements.find((entry) => entry.id === id);
      if (!id || !placement || Math.hypot(point.dx, point.dy) <= DRAG_THRESHOLD) return;
      if (slot) {
        widgets.place(id, slot);
        return;
      }
      const frame = frameOf(placement);
      const centres = shown.map((other) => {
        const entry = placements.find((candidate) => candidate.id === other);
        return entry ? frameOf(entry).top + frameOf(entry).height / 2 : 0;
      });
      widgets.move(id, nearestIndex(centres, frame.top + frame.height / 2 + point.dy));
    },
    onCancel() {
      dragged.current = null;
      setDrag(null);
    },
  });
  const slotPlacement = drag?.slot ? { ...drag.slot, columns: byId.get(drag.id)?.columns ?? 1, rows: byId.get(drag.id)?.rows ?? 1, id: 'slot' } : null;
  return (
    <div ref={grid} data-testid="widget-grid" style={{ position: 'relative', width: '100%', height: rowTops[rowTops.length - 1] ?? 0 }}>
      {slotPlacement ? (
        <div aria-hidden data-testid="widget-drop-slot" style={{ position: 'absolute', ...frameOf(slotPlacement), border: `2px dashed ${colors.outline}`, borderRadius: 16, boxSizing: 'border-box' }} />
      ) : null}
      {placements.map((placement) => {
        const frame = frameOf(placement);
        const moving = drag?.id === placement.id;
        return (
          <div key={placement.id} style={{ position: 'absolute', ...frame, zIndex: moving ? 2 : undefined,
            transform: moving ? `translate(${drag.dx}px, ${drag.dy}px)` : undefined, display: 'flex' }}>
            <SidebarWidget id={placement.id} title={title(placement.id)} collapsed={widgets.layout.collapsed.includes(placement.id)} dragging={moving}
              style={{ flex: 1 }}
              onHandlePointerDown={(event) => {
                dragged.current = placement.id;
                handlers(event);
              }}
              onStep={(by) => step(placement.id, by)} onRemove={() => widgets.remove(placement.id)} onToggle={() => widgets.toggle(placement.id)}>
              {renderContent(placement.id)}
            </SidebarWidget>
          </div>
        );
      })}
    </div>
  );
}
