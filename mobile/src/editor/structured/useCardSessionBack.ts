import { useNavigate } from 'react-router';
import type { FormDocument } from '@/editor/autosave';
import { returnTo } from '@/routing/historyTrail';
import { routes } from '@/routing/routes';

/**
 * Back from a cast or world session: an empty body is first written as the empty model, so the stored
 * document carries its marker and reads as cards; then the reading route once everything is saved, back to
 * the reading view the session was opened from rather than a second one on top of it.
 */
export function useCardSessionBack<Model>(form: FormDocument<Model>): () => Promise<void> {
  const navigate = useNavigate();
  return async () => {
    if (form.document.body === '') form.change((model) => model);
    form.finish();
    if (await form.flush()) returnTo(navigate, routes.note(form.document.id));
  };
}
