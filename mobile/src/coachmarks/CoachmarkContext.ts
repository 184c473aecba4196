// The tour's contexts, as the tour and the screens take them. They are defined in the kit, below the
// overlay whose entries host tour layers.
export { CoachmarkContext, CoachmarkLayerContext, CoachmarkScrollContext, useCoachmarks } from '@/kit/CoachmarkContext';
export type {
  CoachmarkAnchor, CoachmarkContextValue, CoachmarkPreferences, CoachmarkRect, CoachmarkScrollRegistry,
} from '@/kit/CoachmarkContext';
