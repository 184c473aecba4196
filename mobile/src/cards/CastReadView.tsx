import { useMemo } from 'react';
import { parseCast } from '@/formats';
import { CastDocumentView } from './CastDocumentView';

/** The cast view of a cast document's content, to read; nothing for any other content. */
export function CastReadView({ content, title }: { content: string; title: string }) {
  const data = useMemo(() => parseCast(content), [content]);
  return data ? <CastDocumentView data={data} title={title} /> : null;
}
