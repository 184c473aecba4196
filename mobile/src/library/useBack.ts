import { useLocation, useNavigate } from 'react-router';

/** Back to the previous screen, or to `fallback` when the screen was the first one of the history. */
export function useBack(fallback: string): () => void {
  const navigate = useNavigate();
  const location = useLocation();
  // The router gives the history's first entry the key "default".
  return () => (location.key !== 'default' ? navigate(-1) : navigate(fallback));
}
