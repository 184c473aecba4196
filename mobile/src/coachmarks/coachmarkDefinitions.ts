/** One coach-mark step: its global order and the tour it belongs to. */
export interface CoachmarkDefinition {
  order: number;
  tour: string;
}

/** Every coach-mark step by id (there is no order 39). */
export const coachmarkDefinitions = {
  'onboarding.start': { order: 0, tour: 'onboarding' },
  'onboarding.recover': { order: 1, tour: 'onboarding' },
  'recovery.provider': { order: 2, tour: 'recovery' },
  'home.create': { order: 3, tour: 'home' },
  'home.search': { order: 4, tour: 'home' },
  'homeRecent.continue': { order: 5, tour: 'home' },
  'bookForm.fields': { order: 6, tour: 'bookForm' },
  'bookForm.cover': { order: 7, tour: 'bookForm' },
  'book.write': { order: 8, tour: 'book' },
  'book.settings': { order: 9, tour: 'book' },
  'storyList.actions': { order: 10, tour: 'storyList' },
  'editor.save': { order: 11, tour: 'editor' },
  'editor.tools': { order: 12, tour: 'editor' },
  'editor.find': { order: 13, tour: 'editor' },
  'editor.characters': { order: 14, tour: 'editor' },
  'editor.annotation': { order: 15, tour: 'editor' },
  'editor.preview': { order: 16, tour: 'editor' },
  'editor.archive': { order: 17, tour: 'editor' },
  'editor.microphone': { order: 18, tour: 'editor' },
  'editor.statistics': { order: 19, tour: 'editor' },
  'paragraph.actions': { order: 20, tour: 'paragraph' },
  'reading.menu': { order: 21, tour: 'reading' },
  'bookSettings.export': { order: 22, tour: 'bookSettings' },
  'bookSettings.edit': { order: 23, tour: 'bookSettings' },
  'bookSettings.privacy': { order: 24, tour: 'bookSettings' },
  'bookSettings.cover': { order: 25, tour: 'bookSettings' },
  'bookSettings.delete': { order: 26, tour: 'bookSettings' },
  'storySettings.edit': { order: 27, tour: 'storySettings' },
  'storySettings.move': { order: 28, tour: 'storySettings' },
  'storySettings.share': { order: 29, tour: 'storySettings' },
  'storySettings.publish': { order: 30, tour: 'storySettings' },
  'storySettings.export': { order: 31, tour: 'storySettings' },
  'storySettings.delete': { order: 32, tour: 'storySettings' },
  'publishing.notice': { order: 33, tour: 'publishing' },
  'publishing.create': { order: 34, tour: 'publishing' },
  'published.expiry': { order: 35, tour: 'published' },
  'published.copy': { order: 36, tour: 'published' },
  'published.stop': { order: 37, tour: 'published' },
  'resources.add': { order: 38, tour: 'resources' },
  'resourceAdd.file': { order: 40, tour: 'resourceAdd' },
  'resourceAdd.note': { order: 41, tour: 'resourceAdd' },
  'resourceAdd.link': { order: 42, tour: 'resourceAdd' },
  'my.profile': { order: 43, tour: 'my' },
  'my.appearance': { order: 44, tour: 'my' },
  'my.sync': { order: 45, tour: 'my' },
  'my.backup': { order: 46, tour: 'my' },
  'my.trash': { order: 47, tour: 'my' },
  'my.publications': { order: 48, tour: 'my' },
  'trash.retention': { order: 49, tour: 'trash' },
  'trashRestore.action': { order: 50, tour: 'trashRestore' },
  'resourceGuide.book': { order: 51, tour: 'resourceReferenceLibrary' },
  'resourceGuide.source': { order: 52, tour: 'resourceReferenceLibrary' },
  'resourceGuide.register': { order: 53, tour: 'resourceReferenceRegister' },
  'resourceGuide.addDocument': { order: 54, tour: 'resourceReferenceAdd' },
  'resourceGuide.openPanel': { order: 55, tour: 'resourceReferencePanel' },
  'resourceGuide.viewer': { order: 56, tour: 'resourceReferenceView' },
} as const satisfies Record<string, CoachmarkDefinition>;

/** A coach-mark step id. */
export type CoachmarkId = keyof typeof coachmarkDefinitions;

/** The definition of an id, or nothing for an unknown id. */
export function coachmarkDefinition(id: string): CoachmarkDefinition | undefined {
  return Object.prototype.hasOwnProperty.call(coachmarkDefinitions, id) ? coachmarkDefinitions[id as CoachmarkId] : undefined;
}

/** Translation keys of a step's title and description. */
export function coachmarkTextKeys(id: string): { title: string; description: string } {
  return { title: `coachmarks.steps.${id}.title`, description: `coachmarks.steps.${id}.description` };
}
