import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { DocumentQuery, DocumentTime, SqliteContentStore } from '@/content';
import { openContentFixture, seedBook } from '@/content/testing';
import { loadActivityTimes } from './activityTimes';
import { homeActivity } from './homeActivity';

const DAY = 86_400_000;
const NOW = new Date('2026-04-10T06:00:00.000Z');

// The store with `times` as the documents of one book, and a reader that counts its reads.
async function libraryAt(times: readonly string[]) {
  const fixture = await openContentFixture();
  await seedBook(fixture.context, 'b1');
  for (const [index, time] of times.entries()) {
    await fixture.store.saveDocument({ id: `d${index}`, bookId: 'b1', title: `T${index}`, body: `B${index}`, imageAttachmentIds: [], createdAt: time, updatedAt: time });
  }
  const reads: DocumentQuery[] = [];
  const reader = {
    listDocumentTimes: (query: DocumentQuery): Promise<DocumentTime[]> => {
      reads.push(query);
      return fixture.store.listDocumentTimes(query);
    },
  };
  return { ...fixture, reader, reads, store: fixture.store as SqliteContentStore };
}

// What the widget shows: the month's counts, total, streak and whether today is active.
function shown(times: readonly { updatedAt: string }[], zone: string) {
  const activity = homeActivity(times, NOW, zone);
  const month = activity.today.slice(0, 7);
  return {
    counts: Object.fromEntries(Object.entries(activity.counts).filter(([day]) => day.startsWith(month))),
    monthTotal: activity.monthTotal,
    streak: activity.streak,
    activeToday: activity.activeToday,
  };
}

const daysBack = (days: number) => new Date(NOW.getTime() - days * DAY).toISOString();

describe('the activity widget\'s times', () => {
  it.each([
    { name: 'a streak inside the month reads the month once', days: [0, 1, 2, 30, 90], reads: 1, streak: 3 },
    { name: 'a streak from before the month reads back until it ends', days: Array.from({ length: 75 }, (_, day) => day), reads: 3, streak: 75 },
    { name: 'no activity reads the month once', days: [40, 41], reads: 1, streak: 0 },
  ])('$name', async ({ days, reads, streak }) => {
    const { reader, reads: made, store, connection } = await libraryAt(days.map(daysBack));
    try {
      const times = await loadActivityTimes(reader, ['b1'], NOW, 'UTC');
      expect(made).toHaveLength(reads);
      const all = (await store.listDocumentTimes({ bookIds: ['b1'] }));
      expect(shown(times, 'UTC')).toEqual(shown(all, 'UTC'));
      expect(shown(times, 'UTC').streak).toBe(streak);
    } finally {
      connection.close();
    }
  });

  it('counts a document of the month\'s first hours in a zone ahead of UTC, read from the day before in UTC', async () => {
    const { reader, connection } = await libraryAt(['2026-03-31T16:30:00.000Z', '2026-03-31T14:30:00.000Z']);
    try {
      const times = await loadActivityTimes(reader, ['b1'], NOW, 'Asia/Seoul');
      expect(shown(times, 'Asia/Seoul').counts).toEqual({ '2026-04-01': 1 });
    } finally {
      connection.close();
    }
  });

  it('shows what every document\'s time would show, in any zone and any library', async () => {
    const zones = fc.constantFrom('UTC', 'Asia/Seoul', 'America/Los_Angeles', 'Pacific/Kiritimati', 'Pacific/Pago_Pago');
    const libraries = fc.array(fc.integer({ min: -3 * 24, max: 120 * 24 }), { maxLength: 40 });
    await fc.assert(fc.asyncProperty(libraries, zones, fc.boolean(), async (hoursBack, zone, daily) => {
      // Half the runs add a long daily run ending now, so that streaks reach back across months.
      const hours = daily ? [...hoursBack, ...Array.from({ length: 70 }, (_, day) => day * 24)] : hoursBack;
      const { reader, store, connection } = await libraryAt(hours.map((hour) => new Date(NOW.getTime() - hour * 3_600_000).toISOString()));
      try {
        const times = await loadActivityTimes(reader, ['b1'], NOW, zone);
        expect(shown(times, zone)).toEqual(shown(await store.listDocumentTimes({ bookIds: ['b1'] }), zone));
      } finally {
        connection.close();
      }
    }), { numRuns: 15 });
  });
});
