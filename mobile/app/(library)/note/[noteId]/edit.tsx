import { useParams } from 'react-router';
import { NoteEditorScreen } from '@/editor/session';

// seam: DocumentAccessGate (book PINs) wraps this screen once it arrives with book PINs.
export default function NoteEditorRoute() {
  const { noteId = '' } = useParams();
  return <NoteEditorScreen key={noteId} noteId={noteId} />;
}
