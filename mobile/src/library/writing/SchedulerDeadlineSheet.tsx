import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { addSchedulerDays, validSchedulerDate } from '@/formats';
import { Button } from '@/kit/Button';
import { TextField } from '@/kit/TextField';
import { ResponsiveDialog } from '@/overlay/Modal';

/**
 * The deadline sheet of a scheduler task (titled "scheduler.postpone" when rescheduling): quick choices
 * today, tomorrow, in three days and next week, no due date, and a typed date.
 * seam: the month-grid date picker arrives with the structured writing screens; until then a date is typed.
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
  const [typed, setTyped] = useState(due ?? today);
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
        <TextField label={t('scheduler.dateLabel')} value={typed} onChangeText={setTyped} placeholder="YYYY-MM-DD" />
        <Button label={t('scheduler.setDate')} disabled={!validSchedulerDate(typed)} onPress={() => onChoose(typed)} />
      </div>
    </ResponsiveDialog>
  );
}
