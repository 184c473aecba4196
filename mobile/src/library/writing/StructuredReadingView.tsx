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
 * The read-only view of a timeline or scheduler body, or nothing for other bodies (they read as Markdown).
 * seam: cast and world bodies read as Markdown until their views arrive with their screens.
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
