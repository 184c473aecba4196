import { NewWritingScreen } from '@/editor/session';
import { PositionSourcesContext } from '@/editor/viewport';
import { editorPositionSources } from '@/routing/editorPositions';

/** "/write": a new piece of writing in the chosen type and book. */
export default function WriteRoute() {
  return (
    <PositionSourcesContext.Provider value={editorPositionSources}>
      <NewWritingScreen />
    </PositionSourcesContext.Provider>
  );
}
