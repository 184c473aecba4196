import { useNavigate } from 'react-router';
import type { FormDocument } from '@/editor/autosave';
import { routes } from '@/routing/routes';

/**
 * Back from a cast or world session: an empty body is first written as the empty model, so the stored
 * document carries its marker and reads as cards; then the reading route once everything is saved.
 */
export function useCardSessionBack<Model>(form: FormDocument<Model>): () => Promise<void> {
  const navigate = useNavigate();
  return async () => {
    if (form.document.body === '') form.change((model) => model);
    form.finish();
    if (await form.flush()) navigate(routes.note(form.document.id));
  };
}
