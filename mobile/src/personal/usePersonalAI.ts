import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { deletePersonalAIConnection, getPersonalAIConnections, savePersonalAIConnection } from '@/ai/server';
import type { DeviceAIConnectionInput } from '@/ai/deviceAIConnections';

/** The personal connections, with save and remove; both refresh the connections and every assistant model list. */
export function usePersonalAI() {
  const client = useQueryClient();
  const query = useQuery({
    queryKey: ['personal-ai-connections'],
    queryFn: () => getPersonalAIConnections(),
    retry: false,
    gcTime: 0,
    meta: { persist: false },
  });
  const refresh = useCallback(async () => {
    await Promise.all([
      client.invalidateQueries({ queryKey: ['personal-ai-connections'] }),
      client.invalidateQueries({ queryKey: ['writing-ai-models'] }),
    ]);
  }, [client]);
  const save = useCallback(async (input: DeviceAIConnectionInput, signal?: AbortSignal) => {
    const result = await savePersonalAIConnection(input, signal);
    await refresh();
    return result;
  }, [refresh]);
  const remove = useCallback(async (id: string) => {
    const result = await deletePersonalAIConnection(id);
    await refresh();
    return result;
  }, [refresh]);
  return { query, save, remove };
}
