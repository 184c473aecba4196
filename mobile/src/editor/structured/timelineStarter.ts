import type { TFunction } from 'i18next';
import { newTimelineEvent, type TimelineModel } from '@/formats';

/** A new timeline's three starter events, 1931 to 1933, in the interface language. */
export function createTimelineStarter(t: TFunction): TimelineModel {
  const event = (time: string, n: '' | '2' | '3', cast: string) => ({
    ...newTimelineEvent(),
    time,
    title: t(`timeline.starterTitle${n}`),
    description: t(`timeline.starterDescription${n}`),
    act: t(`timeline.starterAct${n}`),
    cast,
  });
  return {
    events: [event('1931', '', t('timeline.starterCast')), event('1932', '2', t('timeline.starterCast2')), event('1933', '3', t('timeline.starterCast'))],
    autoSort: false,
    timeKind: 'number',
    extra: [],
  };
}
