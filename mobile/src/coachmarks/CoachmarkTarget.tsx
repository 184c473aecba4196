import { useContext, useEffect, useId, useRef, type HTMLAttributes } from 'react';
import { CoachmarkContext, CoachmarkLayerContext, CoachmarkScrollContext, type CoachmarkAnchor } from './CoachmarkContext';

/** Props of `CoachmarkTarget`. */
export interface CoachmarkTargetProps extends HTMLAttributes<HTMLDivElement> {
  id: string;
  enabled?: boolean;
  borderRadius?: number;
  spotlightPadding?: number;
}

/** Marks a control as the target of a coach-mark step while mounted and enabled. */
export function CoachmarkTarget({ id, enabled = true, borderRadius = 12, spotlightPadding = 0, children, ...rest }: CoachmarkTargetProps) {
  const context = useContext(CoachmarkContext);
  const layer = useContext(CoachmarkLayerContext);
  const scroll = useContext(CoachmarkScrollContext);
  const key = useId();
  const element = useRef<HTMLDivElement>(null);
  const firstRoute = useRef<string | null>(null);
  const route = context?.route;
  // The route of the first render; a target first seen at "/" takes the first other path it sees.
  if (route !== undefined && (firstRoute.current === null || (firstRoute.current === '/' && route !== '/'))) firstRoute.current = route;
  const anchorRoute = firstRoute.current;
  const register = context?.register;

  useEffect(() => {
    if (!register || !enabled || anchorRoute === null) return undefined;
    const anchor: CoachmarkAnchor = {
      key, id, route: anchorRoute, layer, borderRadius: borderRadius + spotlightPadding,
      measure: (callback) => {
        const node = element.current;
        if (!node) return callback(null);
        const rect = node.getBoundingClientRect();
        if (rect.width <= 0 || rect.height <= 0) return callback(null);
        callback({ x: rect.left - spotlightPadding, y: rect.top - spotlightPadding, width: rect.width + 2 * spotlightPadding, height: rect.height + 2 * spotlightPadding });
      },
      reveal: () => { if (element.current) scroll?.reveal(element.current); },
    };
    return register(anchor);
  }, [register, enabled, key, id, anchorRoute, layer, borderRadius, spotlightPadding, scroll]);

  if (!context || !enabled) return <>{children}</>;
  return <div {...rest} ref={element} data-testid={`coachmark-target-${id}`}>{children}</div>;
}
