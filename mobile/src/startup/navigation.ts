import type { IconName } from '@/kit';

/** One navigation destination of the sidebar and the tab bar. */
export interface Destination {
  href: string;
  labelKey: string;
  icon: IconName;
  selectedTabIcon?: IconName;
  primary?: boolean;
}

/** The destinations, in the order of the sidebar and the tab bar. */
export const destinations: readonly Destination[] = [
  { href: '/library', labelKey: 'navigation.tabs.library', icon: 'book', selectedTabIcon: 'book-filled' },
  { href: '/write', labelKey: 'navigation.tabs.write', icon: 'pen', primary: true },
  { href: '/resources', labelKey: 'resources.title', icon: 'storage' },
  { href: '/my', labelKey: 'navigation.tabs.my', icon: 'man' },
];

/** Whether `href` is the selected destination on `path`. */
export function isSelected(path: string, href: string): boolean {
  if (path.endsWith('/edit')) return href === '/write';
  if (href === '/library') {
    return path === '/library' || ['/book', '/note', '/search', '/trash'].some((prefix) => path.startsWith(prefix));
  }
  return path === href || path.startsWith(`${href}/`);
}

/** State of the floating tab bar. */
export interface FloatingTabState {
  visible: boolean;
  preferredVisible: boolean;
  lastY: number;
  keyboardVisible: boolean;
  overlayVisible: boolean;
}

/** What changes the floating tab bar. */
export type FloatingTabAction =
  | { type: 'reset'; visible: boolean }
  | { type: 'keyboard'; visible: boolean }
  | { type: 'overlay'; visible: boolean }
  | { type: 'scroll'; y: number };

/** The initial state on `path`: hidden in the editor. */
export function initialFloatingTab(path: string): FloatingTabState {
  const visible = !path.endsWith('/edit');
  return { visible, preferredVisible: visible, lastY: 0, keyboardVisible: false, overlayVisible: false };
}

// Scroll steps smaller than this never toggle the bar.
const SCROLL_THRESHOLD = 6;

/** The next tab state. */
export function reduceFloatingTab(state: FloatingTabState, action: FloatingTabAction): FloatingTabState {
  const unobstructed = (s: FloatingTabState) => !s.keyboardVisible && !s.overlayVisible;
  switch (action.type) {
    case 'reset':
      return { ...state, preferredVisible: action.visible, visible: action.visible, lastY: 0 };
    case 'keyboard':
    case 'overlay': {
      const next = { ...state, [action.type === 'keyboard' ? 'keyboardVisible' : 'overlayVisible']: action.visible };
      return { ...next, visible: next.preferredVisible && unobstructed(next) };
    }
    case 'scroll': {
      if (action.y <= 0) return { ...state, preferredVisible: true, visible: unobstructed(state), lastY: 0 };
      if (Math.abs(action.y - state.lastY) < SCROLL_THRESHOLD) return { ...state, lastY: action.y };
      const up = action.y < state.lastY;
      return { ...state, preferredVisible: up, visible: up && unobstructed(state), lastY: action.y };
    }
  }
}

/** Height, margin and gap of the floating tab bar. */
export const FLOATING_TAB_BAR_HEIGHT = 64;
export const FLOATING_TAB_BAR_MARGIN = 16;
export const FLOATING_TAB_BAR_GAP = 12;

/** The space screens keep free below their content while the bar shows. */
export function floatingTabClearance(insets: { bottom: number }): number {
  return Math.max(insets.bottom, FLOATING_TAB_BAR_MARGIN) + FLOATING_TAB_BAR_HEIGHT + FLOATING_TAB_BAR_GAP;
}

/** Whether the content keeps the tab bar's clearance on `path` (screens that leave room themselves do not). */
export function keepsTabClearance(path: string): boolean {
  return !['/write', '/library', '/my'].includes(path) && !path.startsWith('/book/') && !path.startsWith('/note/');
}
