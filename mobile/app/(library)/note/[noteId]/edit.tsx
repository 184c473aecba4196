import { useParams } from 'react-router';
import { NoteEditorScreen } from '@/editor/session';
import { PositionSourcesContext } from '@/editor/viewport';
import { editorPositionSources } from '@/routing/editorPositions';
import { routes } from '@/routing/routes';

// seam: DocumentAccessGate (book PINs) wraps this screen once it arrives with book PINs.
export default function NoteEditorRoute() {
  const { noteId = '' } = useParams();
  return (
    <PositionSourcesContext.Provider value={editorPositionSources}>
      <NoteEditorScreen key={noteId} noteId={noteId} libraryPath={routes.library} />
    </PositionSourcesContext.Provider>
  );
}
