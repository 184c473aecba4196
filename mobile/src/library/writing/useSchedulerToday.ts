import { useEffect, useState } from 'react';
import { useLocalContent } from '@/content';
import { schedulerDay } from '@/formats';
import { useAppClock } from '@/lifecycle/appClock';
import { resolveActivityTimeZone } from '../activityZone';

/**
 * Today's scheduler date: the application clock's day in the preferred activity zone, read again whenever
 * the preferences are saved.
 */
export function useSchedulerToday(): string {
  const now = useAppClock();
  const { getRepository, subscribe } = useLocalContent();
  const [zone, setZone] = useState<string | undefined>(undefined);
  const [revision, setRevision] = useState(0);
  useEffect(() => subscribe((change) => {
    if (change.method === 'saveUserPreferences') setRevision((value) => value + 1);
  }), [subscribe]);
  useEffect(() => {
    let live = true;
    getRepository().then((store) => store.getUserPreferences()).then(
      (preferences) => live && setZone(preferences.activityTimeZone),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [getRepository, revision]);
  // Before the first minute tick the clock holds no time yet.
  return schedulerDay(now.getTime() === 0 ? Date.now() : now, resolveActivityTimeZone(zone));
}
