import { coachmarkDefinition } from './coachmarkDefinitions';
import type { CoachmarkAnchor, CoachmarkPreferences } from './CoachmarkContext';

/**
 * The steps to show on a route and layer: the anchors of the tour with the lowest pending order,
 * sorted by order, each id once. The first is the step on screen.
 */
export function selectCoachmarkAnchors(
  anchors: readonly CoachmarkAnchor[],
  route: string,
  layer: string,
  preferences: CoachmarkPreferences,
  paused: ReadonlySet<string>,
  progress: ReadonlyMap<string, number>,
): CoachmarkAnchor[] {
  if (preferences.off === true) return [];
  const candidates = anchors
    .map((anchor) => ({ anchor, definition: coachmarkDefinition(anchor.id) }))
    .filter((item): item is { anchor: CoachmarkAnchor; definition: { order: number; tour: string } } => {
      const definition = item.definition;
      if (!definition || item.anchor.route !== route || item.anchor.layer !== layer) return false;
      const tour = definition.tour;
      if (preferences.completed.includes(tour) || preferences.suppressed.includes(tour) || paused.has(tour)) return false;
      return definition.order >= (progress.get(tour) ?? 0);
    })
    .sort((a, b) => a.definition.order - b.definition.order);
  if (candidates.length === 0) return [];
  const running = candidates[0].definition.tour;
  const seen = new Set<string>();
  const steps: CoachmarkAnchor[] = [];
  for (const { anchor, definition } of candidates) {
    if (definition.tour !== running || seen.has(anchor.id)) continue;
    seen.add(anchor.id);
    steps.push(anchor);
  }
  return steps;
}

/** The tours "Don’t show again" suppresses: the step's, those of its neighbours, and book with story list. */
export function coachmarkToursToSuppress(anchor: CoachmarkAnchor, anchors: readonly CoachmarkAnchor[]): string[] {
  const tours = new Set<string>();
  const own = coachmarkDefinition(anchor.id)?.tour;
  if (own) tours.add(own);
  for (const other of anchors) {
    if (other.route !== anchor.route || other.layer !== anchor.layer) continue;
    const tour = coachmarkDefinition(other.id)?.tour;
    if (tour) tours.add(tour);
  }
  if (tours.has('book') || tours.has('storyList')) {
    tours.add('book');
    tours.add('storyList');
  }
  return [...tours];
}

/** The step's position among the distinct ids of its tour registered on its route and layer, and their number. */
export function coachmarkProgress(anchor: CoachmarkAnchor, anchors: readonly CoachmarkAnchor[]): { current: number; total: number } {
  const tour = coachmarkDefinition(anchor.id)?.tour;
  const ids = [...new Set(anchors
    .filter((other) => other.route === anchor.route && other.layer === anchor.layer && coachmarkDefinition(other.id)?.tour === tour)
    .map((other) => other.id))]
    .sort((a, b) => (coachmarkDefinition(a)?.order ?? 0) - (coachmarkDefinition(b)?.order ?? 0));
  return { current: ids.indexOf(anchor.id) + 1, total: ids.length };
}
