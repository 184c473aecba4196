import { type PointerEvent as ReactPointerEvent, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { type Card, type CastEdge, castPhoto } from '@/formats';
import { useThemeColors } from '@/kit/useThemeColors';
import { type CastConnection, castDrawing, castLayout } from './castDrawing';
import {
  CAST_CONTROL_BAR, CAST_DEFAULT_WIDTH, type CastCamera, type CastPoint, DEFAULT_CAST_CAMERA, castCanvasHeight, castConnectionTarget,
  clampCastCamera, clampCastPoint, fitCamera, zoomCamera,
} from './castGeometry';

interface CastGraphProps {
  cards: readonly Card[];
  selected: string | undefined;
  matched: ReadonlySet<string> | undefined;
  /** Changes whenever the filter changes, so the map fits the matched cards again. */
  filterKey: string;
  onSelect(id: string | undefined): void;
  /** Editing only: a node dropped at a new place (0 … 1 units, already clamped). */
  onMove?(id: string, point: CastPoint): void;
  onConnect?(from: string, to: string): void;
  onEdge?(edge: CastEdge): void;
}

type Gesture =
  | { kind: 'pan'; start: CastPoint; camera: CastCamera; travel: number }
  | { kind: 'node'; id: string; start: CastPoint; travel: number }
  | { kind: 'connect'; id: string }
  | { kind: 'pinch' };

const TAP = 4;

/** The zoomable relation map: nodes and edges under a camera, with drag, connect and zoom gestures. */
export function CastGraph({ cards, selected, matched, filterKey, onSelect, onMove, onConnect, onEdge }: CastGraphProps) {
  const { t } = useTranslation();
  const colours = useThemeColors();
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(CAST_DEFAULT_WIDTH);
  const height = castCanvasHeight(width);
  const [camera, setCamera] = useState<CastCamera>(DEFAULT_CAST_CAMERA);
  const [moved, setMoved] = useState<{ id: string; point: CastPoint }>();
  const [connection, setConnection] = useState<CastConnection>();
  const gesture = useRef<Gesture | undefined>(undefined);
  const pointers = useRef(new Map<number, CastPoint>());
  const pinch = useRef<{ distance: number; camera: CastCamera } | undefined>(undefined);
  const editing = onMove !== undefined;

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => element.clientWidth > 0 && setWidth(element.clientWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const layoutOptions = { width, height, moved, selected, matched, connection };
  const layout = useMemo(() => castLayout(cards, layoutOptions), [cards, width, height, moved, selected, matched, connection]); // eslint-disable-line react-hooks/exhaustive-deps
  const { nodes, r } = layout;

  // Fit on first display and whenever the filter or the width changes.
  const fitted = useRef('');
  useEffect(() => {
    const key = `${filterKey}|${width}`;
    if (fitted.current === key) return;
    fitted.current = key;
    const shown = matched ? nodes.filter((node) => matched.has(node.card.id)) : nodes;
    setCamera(fitCamera(shown, r, width, height));
  }, [filterKey, width, height, matched, nodes, r]);

  const svg = useMemo(
    () => castDrawing(cards, colours, { ...layoutOptions, camera, photos: false, addRelationLabel: t('cast.addRelation') }),
    [cards, colours, camera, width, height, moved, selected, matched, connection, t], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const local = (event: { clientX: number; clientY: number }): CastPoint => {
    const rect = box.current!.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };
  const toWorld = (point: CastPoint): CastPoint => ({ x: (point.x - camera.x) / camera.scale, y: (point.y - camera.y) / camera.scale });
  const toScreen = (point: CastPoint): CastPoint => ({ x: point.x * camera.scale + camera.x, y: point.y * camera.scale + camera.y });

  const onPointerDown = (event: ReactPointerEvent) => {
    if ((event.target as HTMLElement).closest('[data-cast-control]')) return;
    const point = local(event);
    pointers.current.set(event.pointerId, point);
    box.current?.setPointerCapture?.(event.pointerId);
    if (pointers.current.size === 2) {
      const [a, b] = [...pointers.current.values()];
      pinch.current = { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, camera };
      gesture.current = { kind: 'pinch' };
      setMoved(undefined);
      setConnection(undefined);
      return;
    }
    const world = toWorld(point);
    const handle = editing && onConnect
      ? nodes.find((node) => Math.hypot(world.x - (node.x + 0.76 * r), world.y - (node.y - 0.76 * r)) <= 11)
      : undefined;
    if (handle) {
      gesture.current = { kind: 'connect', id: handle.card.id };
      setConnection({ from: handle.card.id, point: world });
      return;
    }
    const hit = nodes.find((node) => Math.hypot(world.x - node.x, world.y - node.y) <= r);
    gesture.current = hit ? { kind: 'node', id: hit.card.id, start: point, travel: 0 } : { kind: 'pan', start: point, camera, travel: 0 };
  };

  const onPointerMove = (event: ReactPointerEvent) => {
    const current = gesture.current;
    if (!current || !pointers.current.has(event.pointerId)) return;
    const point = local(event);
    pointers.current.set(event.pointerId, point);
    if (current.kind === 'pinch' && pinch.current && pointers.current.size === 2) {
      const [a, b] = [...pointers.current.values()];
      const scale = pinch.current.camera.scale * (Math.hypot(a.x - b.x, a.y - b.y) / pinch.current.distance);
      setCamera(zoomCamera(pinch.current.camera, scale, width, height, { x: width / 2, y: height / 2 }));
    } else if (current.kind === 'pan') {
      current.travel = Math.max(current.travel, Math.hypot(point.x - current.start.x, point.y - current.start.y));
      setCamera(clampCastCamera({ ...current.camera, x: current.camera.x + point.x - current.start.x, y: current.camera.y + point.y - current.start.y }, width, height));
    } else if (current.kind === 'node') {
      current.travel = Math.max(current.travel, Math.hypot(point.x - current.start.x, point.y - current.start.y));
      if (editing && current.travel > TAP) {
        const world = toWorld(point);
        setMoved({ id: current.id, point: { x: world.x / width, y: world.y / height } });
      }
    } else if (current.kind === 'connect') {
      const world = toWorld(point);
      setConnection({ from: current.id, point: world, to: castConnectionTarget(nodes, current.id, world, r)?.card.id });
    }
  };

  const onPointerUp = (event: ReactPointerEvent) => {
    pointers.current.delete(event.pointerId);
    const current = gesture.current;
    if (!current) return;
    if (current.kind === 'pinch') {
      if (pointers.current.size === 0) gesture.current = undefined;
      return;
    }
    gesture.current = undefined;
    if (current.kind === 'pan' && current.travel < TAP) onSelect(undefined);
    else if (current.kind === 'node') {
      if (editing && current.travel > TAP && moved?.id === current.id) onMove?.(current.id, clampCastPoint(moved.point, r, width, height));
      else if (current.travel <= TAP) onSelect(current.id);
      setMoved(undefined);
    } else if (current.kind === 'connect') {
      const target = connection?.to;
      setConnection(undefined);
      if (target) onConnect?.(current.id, target);
    }
  };

  // The wheel zooms around the pointer; the listener is not passive so the page does not scroll as well.
  const wheel = useRef((_event: WheelEvent) => {});
  wheel.current = (event) => {
    event.preventDefault();
    setCamera(zoomCamera(camera, camera.scale * Math.exp(-0.002 * event.deltaY), width, height, local(event)));
  };
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const listener = (event: WheelEvent) => wheel.current(event);
    element.addEventListener('wheel', listener, { passive: false });
    return () => element.removeEventListener('wheel', listener);
  }, []);

  const zoomBy = (delta: number) => setCamera(zoomCamera(camera, camera.scale + delta, width, height, { x: width / 2, y: height / 2 }));

  return (
    <div className="cards-graph">
      <div
        ref={box}
        className="cards-graph-canvas"
        style={{ height }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
      >
        <div className="cards-graph-drawing" aria-hidden="true" dangerouslySetInnerHTML={{ __html: svg }} />
        {nodes.map((node) => {
          const photo = castPhoto(node.card);
          const at = toScreen(node);
          const size = 2 * r * camera.scale;
          return (
            <button
              key={node.card.id}
              type="button"
              className="cards-graph-node"
              aria-label={node.card.name.trim()}
              aria-pressed={node.card.id === selected}
              style={{ left: at.x - size / 2, top: at.y - size / 2, width: size, height: size, opacity: photo ? undefined : 0 }}
              // Pointer taps are read by the canvas; this answers the keyboard.
              onClick={(event) => event.detail === 0 && onSelect(node.card.id)}
            >
              {photo && <img src={photo} alt="" draggable={false} />}
            </button>
          );
        })}
        {editing && onEdge && layout.labels.map(({ edge, point }) => {
          const at = toScreen(point);
          return (
            <button
              key={edge.id}
              type="button"
              data-cast-control
              className="cards-graph-edge"
              aria-label={edge.label || t('cast.addRelation')}
              style={{ left: at.x - 45, top: at.y - 18 }}
              onClick={() => onEdge(edge)}
            />
          );
        })}
      </div>
      <div className="cards-graph-controls" style={{ height: CAST_CONTROL_BAR }} data-cast-control>
        <button type="button" className="cards-icon" aria-label={t('cast.zoomOut')} onClick={() => zoomBy(-0.2)}>−</button>
        <span>{Math.round(camera.scale * 100)}%</span>
        <button type="button" className="cards-icon" aria-label={t('cast.zoomIn')} onClick={() => zoomBy(0.2)}>＋</button>
        <button type="button" className="cards-chip" onClick={() => {
          const shown = matched ? nodes.filter((node) => matched.has(node.card.id)) : nodes;
          setCamera(fitCamera(shown, r, width, height));
        }}>{t('cast.fit')}</button>
      </div>
    </div>
  );
}
