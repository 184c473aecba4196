import { parseDiary, parseScheduler, parseTimeline, recognizeWritingType } from '@/formats';
import { DiaryDocumentView } from './diary/DiaryDocumentView';
import { SchedulerView } from './SchedulerView';
import { TimelineReadView } from './TimelineReadView';
import { useSchedulerToday } from './useSchedulerToday';

function SchedulerReading({ body }: { body: string }) {
  const today = useSchedulerToday();
  const model = parseScheduler(body);
  return model ? <SchedulerView data={model} today={today} /> : null;
}

/**
 * The read-only view of a timeline, scheduler or diary body, or nothing for other bodies (cast and world
 * bodies have their own reading screen; the rest read as Markdown).
 */
export function structuredReadingView(body: string, title: string, onJump?: (element: HTMLElement) => void) {
  const type = recognizeWritingType(body);
  if (type === 'timeline') {
    const model = parseTimeline(body);
    return model ? <TimelineReadView content={model} title={title} onJump={onJump} /> : null;
  }
  if (type === 'scheduler') return <SchedulerReading body={body} />;
  if (type === 'diary') {
    const model = parseDiary(body);
    return model ? <DiaryDocumentView data={model} /> : null;
  }
  return null;
}
