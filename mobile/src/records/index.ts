// Record shapes, payloads and checks of the library, with the writing-type formats they rely on.
export * from './book';
export * from './document';
export * from './manuscriptSnapshot';
export * from './attachment';
export * from './documentTimestamp';
export {
  CARD_HIDDEN,
  CARD_METADATA,
  CAST_MARKER,
  DIARY_MARKER,
  SCHEDULER_MARKER,
  TIMELINE_MARKER,
  WORLD_MARKER,
  cardPhoto,
  parseCast,
  parseDiary,
  parseScheduler,
  parseTimeline,
  parseWorld,
} from '@/formats';
