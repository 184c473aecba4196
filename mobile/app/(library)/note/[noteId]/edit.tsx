import { useParams } from 'react-router';
import { NoteEditorScreen } from '@/editor/session';
import { PositionSourcesContext } from '@/editor/viewport';
import { DocumentAccessGate } from '@/library/book/accessGates';
import { editorPositionSources } from '@/routing/editorPositions';
import { routes } from '@/routing/routes';

/** "/note/<id>/edit": the note editor, behind the gate of the note's book (a locked book asks for its PIN first). */
export default function NoteEditorRoute() {
  const { noteId = '' } = useParams();
  return (
    <DocumentAccessGate key={noteId} documentId={noteId}>
      <PositionSourcesContext.Provider value={editorPositionSources}>
        <NoteEditorScreen key={noteId} noteId={noteId} libraryPath={routes.library} />
      </PositionSourcesContext.Provider>
    </DocumentAccessGate>
  );
}
