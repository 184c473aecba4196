import { newSchedulerTaskId, type SchedulerModel, type SchedulerTask, schedulerTags } from '@/formats';

/** The next tag of the tag button: none → work → personal → focus → schedule → none; a custom tag goes to work. */
export function nextSchedulerTag(tag: string | undefined): string | undefined {
  if (tag === undefined) return schedulerTags[0];
  const index = (schedulerTags as readonly string[]).indexOf(tag);
  if (index < 0) return schedulerTags[0];
  return schedulerTags[index + 1];
}

/** Replaces the task `id` by `change(task)`. */
export const changeSchedulerTask = (id: string, change: (task: SchedulerTask) => SchedulerTask) => (model: SchedulerModel): SchedulerModel =>
  ({ ...model, tasks: model.tasks.map((task) => (task.id === id ? change(task) : task)) });

/** Removes the task `id`. */
export const removeSchedulerTask = (id: string) => (model: SchedulerModel): SchedulerModel =>
  ({ ...model, tasks: model.tasks.filter((task) => task.id !== id) });

/** Adds an open task with a new id under `date`. */
export const addSchedulerTask = (date: string, text: string, tag?: string) => (model: SchedulerModel): SchedulerModel => ({
  ...model,
  dates: model.dates.includes(date) ? model.dates : [...model.dates, date],
  tasks: [...model.tasks, { id: newSchedulerTaskId(), date, text, done: false, ...(tag === undefined ? {} : { tag }) }],
});

/** Adds a date section (nothing when it is there). */
export const addSchedulerDate = (date: string) => (model: SchedulerModel): SchedulerModel =>
  (model.dates.includes(date) ? model : { ...model, dates: [...model.dates, date] });
