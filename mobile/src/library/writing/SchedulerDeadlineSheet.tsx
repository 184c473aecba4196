import { useTranslation } from 'react-i18next';
import { addSchedulerDays } from '@/formats';
import { Button } from '@/kit/Button';
import { ResponsiveDialog } from '@/overlay/Modal';
import { SchedulerDatePicker } from './SchedulerDatePicker';

/**
 * The deadline sheet of a scheduler task (titled "scheduler.postpone" when rescheduling): quick choices
 * today, tomorrow, in three days and next week, no due date, and a typed date.
 * The date picker starts at the current due date or today.
 */
export function SchedulerDeadlineSheet({ visible, today, due, rescheduling = false, onClose, onChoose }: {
  visible: boolean;
  today: string;
  due?: string;
  rescheduling?: boolean;
  onClose(): void;
  onChoose(due: string | undefined): void;
}) {
  const { t } = useTranslation();
  const quick: [string, number][] = [['scheduler.today', 0], ['scheduler.tomorrow', 1], ['scheduler.in3', 3], ['scheduler.nextWeek', 7]];
  return (
    <ResponsiveDialog visible={visible} title={t(rescheduling ? 'scheduler.postpone' : 'scheduler.due')} onClose={onClose} icon="calendar">
      <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
          {quick.map(([key, days]) => (
            <Button key={key} label={t(key)} variant="secondary" size="sm" onPress={() => onChoose(addSchedulerDays(today, days))} />
          ))}
          <Button label={t('scheduler.noDue')} variant="ghost" size="sm" onPress={() => onChoose(undefined)} />
        </div>
        <SchedulerDatePicker start={due ?? today} actionLabel={t('scheduler.setDate')} onChoose={onChoose} />
      </div>
    </ResponsiveDialog>
  );
}
