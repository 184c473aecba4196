import { type LocalContentChange, createLocalContent, createSqliteContentStore } from '@/content';

// A bare page over the content store as the app opens it: the factory's store on the window's shared
// database (the real SQLite worker), behind the write feed the screens subscribe to.

const REPLICA = 'library:e2e-content';
const DEVICE = 'device-e2e';

const heard: LocalContentChange[] = [];
const content = createLocalContent(() => createSqliteContentStore(REPLICA, DEVICE));
content.subscribe((change) => heard.push(change));

const harness = {
  replica: REPLICA,
  device: DEVICE,
  /** The store of this page, wrapped for failure reports and write notifications. */
  store: () => content.getRepository(),
  /** The writes this page's store has announced, in order. */
  heard: () => [...heard],
};

Object.assign(window, { tavrinContent: harness });
document.body.dataset.ready = 'true';

export type TavrinContentHarness = typeof harness;
