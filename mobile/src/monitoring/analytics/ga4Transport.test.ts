import { describe, expect, it } from 'vitest';
import { createGa4Transport, GA4_SCRIPT_ID, type Ga4Page } from './ga4Transport';

/** A page with just enough DOM for the transport: nothing here can load a script. */
function fakePage(cookie: string) {
  const elements = new Map<string, { id: string; src: string; async: boolean; remove: () => void }>();
  const cookieWrites: string[] = [];
  const page = {
    window: {} as Ga4Page['window'],
    document: {
      get cookie() { return cookie; },
      set cookie(value: string) { cookieWrites.push(value); },
      getElementById: (id: string) => elements.get(id) ?? null,
      createElement: () => {
        const element = { id: '', src: '', async: false, remove: () => elements.delete(element.id) };
        return element;
      },
      head: { appendChild: (element: { id: string; src: string; async: boolean; remove: () => void }) => elements.set(element.id, element) },
    },
  };
  return { page: page as unknown as Ga4Page, elements, cookieWrites };
}

const settings = { measurementId: 'G-TEST123', pageLocation: 'https://tavrin.app/app', pageTitle: 'Tavrin' };
const commands = (page: Ga4Page) => (page.window.dataLayer ?? []).map((entry) => Array.from(entry as ArrayLike<unknown>));

describe('analytics tag transport', () => {
  it('adds the tag script once, with ad signals denied, and sends only while enabled', () => {
    const { page, elements } = fakePage('');
    const transport = createGa4Transport(settings, page);
    void transport.send('book_created', {}, undefined);
    expect(page.window.dataLayer).toBeUndefined();
    void transport.setEnabled(true);
    void transport.setEnabled(true);
    void transport.setEnabled(false);
    void transport.setEnabled(true);
    expect([...elements.keys()]).toEqual([GA4_SCRIPT_ID]);
    expect(elements.get(GA4_SCRIPT_ID)?.async).toBe(true);
    expect(page.window['ga-disable-G-TEST123']).toBe(false);
    const [defaults, update] = commands(page);
    expect(defaults).toEqual(['consent', 'default', { analytics_storage: 'denied', ad_storage: 'denied', ad_user_data: 'denied', ad_personalization: 'denied' }]);
    expect(update).toEqual(['consent', 'update', { analytics_storage: 'granted', ad_storage: 'denied', ad_user_data: 'denied', ad_personalization: 'denied' }]);
    expect(commands(page).find((c) => c[0] === 'config')?.[2]).toMatchObject({ send_page_view: false, cookie_domain: 'none', allow_google_signals: false });
    void transport.send('screen_view', { screen_name: 'home' }, 'u1');
    expect(commands(page).at(-1)).toEqual(['event', 'screen_view', {
      screen_name: 'home', send_to: 'G-TEST123', user_id: 'u1', page_location: 'https://tavrin.app/app', page_referrer: '', page_title: 'Tavrin',
    }]);
  });

  it('reset opts out, deletes the analytics cookies and removes the script', () => {
    const { page, elements, cookieWrites } = fakePage('_ga=GA1.1; theme=dark; _ga_ABC=GS1; _gat=1');
    const transport = createGa4Transport(settings, page);
    void transport.setEnabled(true);
    void transport.reset();
    expect(page.window['ga-disable-G-TEST123']).toBe(true);
    expect(cookieWrites).toEqual([
      '_ga=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/; SameSite=Lax',
      '_ga_ABC=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/; SameSite=Lax',
    ]);
    expect(elements.size).toBe(0);
    expect(commands(page)).toEqual([['set', { user_id: null }]]);
    void transport.send('book_created', {}, undefined);
    expect(commands(page)).toHaveLength(1);
  });
});
