import { useParams } from 'react-router';
import { NoteDetailScreen } from '@/editor/reading';
import { DocumentAccessGate } from '@/library/book/accessGates';

/** The reading view of a note, behind its book's lock. */
export default function NoteRoute() {
  const { noteId = '' } = useParams();
  return <DocumentAccessGate documentId={noteId}><NoteDetailScreen key={noteId} noteId={noteId} /></DocumentAccessGate>;
}
