import { useQuery } from '@tanstack/react-query';
import { getAIUsage } from '@/ai/server';

/** How long usage figures count as fresh. */
export const AI_USAGE_FRESH_MS = 30_000;

/** The writer's server allowance, read again whenever the screen gains focus. */
export function useAIUsage() {
  return useQuery({
    queryKey: ['my-ai-usage'],
    queryFn: () => getAIUsage(),
    staleTime: AI_USAGE_FRESH_MS,
    retry: false,
    refetchOnWindowFocus: 'always',
    meta: { persist: false },
  });
}
