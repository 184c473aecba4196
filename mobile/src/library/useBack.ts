import { useNavigate } from 'react-router';
import { goBack } from '@/routing/historyTrail';

/** Back to the previous screen, or to `fallback` when the screen was the first one of the history. */
export function useBack(fallback: string): () => void {
  const navigate = useNavigate();
  return () => goBack(navigate, fallback);
}
