// A page of the interface kit for the browser tests: ?theme=light|dark picks the scheme, ?tour=1 adds
// coach-mark targets to the page and the dialog.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import type { StringStore } from '@/storage/stringStore';
import { ThemeProvider } from '@/theme/ThemeProvider';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { OverlayProvider } from '@/overlay/OverlayProvider';
import { CoachmarkProvider } from '@/coachmarks/CoachmarkProvider';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { CoachmarkViewport } from '@/coachmarks/CoachmarkViewport';
import {
  AppText, Button, Card, Divider, Icon, IconButton, iconRegistry, ScreenHeader, SegmentedControl, SettingsRow, StateNotice,
  SwipeAction, TavrinLoading, TextField, Toggle, Tooltip,
} from '@/kit';
import { Modal } from '@/overlay/Modal';
import { useTheme } from '@/theme/ThemeContext';

const params = new URLSearchParams(location.search);
const tour = params.get('tour') === '1';

/** Preferences kept in memory for one page, seeded from the query. */
function memoryStore(seed: Record<string, string>): StringStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(seed));
  return {
    data,
    get: async (key) => data.get(key) ?? null,
    set: async (key, value) => { data.set(key, value); },
    remove: async (key) => { data.delete(key); },
  };
}

const preferences = memoryStore({ 'appearance.theme': params.get('theme') ?? 'light', 'appearance.palette': params.get('palette') ?? 'mono' });

function DialogDemo() {
  const [open, setOpen] = useState(false);
  const [title, setTitle] = useState('');
  return (
    <>
      <Button label="Open dialog" onPress={() => setOpen(true)} />
      <Modal visible={open} title="New book" description="Give your book a title." onClose={() => setOpen(false)}>
        <CoachmarkTarget id="bookForm.fields" enabled={tour}>
          <TextField label="Title" placeholder="Untitled" value={title} onChangeText={setTitle} />
        </CoachmarkTarget>
        <CoachmarkTarget id="bookForm.cover" enabled={tour} style={{ marginTop: 16 }}>
          <Button label="Choose cover" variant="secondary" icon="image" fullWidth />
        </CoachmarkTarget>
      </Modal>
    </>
  );
}

function KitPage() {
  const { colorScheme, ready } = useTheme();
  const [toggle, setToggle] = useState(true);
  const [segment, setSegment] = useState<'small' | 'medium' | 'large'>('medium');
  const [swiped, setSwiped] = useState(false);
  return (
    <main className="kit-page" data-ready={ready} data-scheme={colorScheme} style={{ maxWidth: 960, margin: '0 auto', padding: 24, display: 'flex', flexDirection: 'column', gap: 20 }}>
      <ScreenHeader title="Interface kit" description="Every control in the current scheme." onBack={() => undefined} actions={<Tooltip message="Tips stand above their button." />} />
      <section style={{ display: 'flex', flexWrap: 'wrap', gap: 12, alignItems: 'center' }}>
        <CoachmarkTarget id="home.create" enabled={tour}><Button label="Primary" icon="plus" /></CoachmarkTarget>
        <Button label="Secondary" variant="secondary" />
        <Button label="Ghost" variant="ghost" />
        <Button label="Delete" variant="ghost" destructive icon="delete" />
        <Button label="Danger" variant="danger" shape="pill" />
        <Button label="Loading" loading />
        <CoachmarkTarget id="home.search" enabled={tour}><IconButton icon="search" accessibilityLabel="Search" /></CoachmarkTarget>
        <DialogDemo />
      </section>
      <section style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 16 }}>
        <TextField label="Book title" placeholder="Untitled" prefixIcon="book" hint="Shown on the cover." required />
        <TextField label="Author" placeholder="Your name" error="Enter a name." />
      </section>
      <section style={{ display: 'flex', gap: 16, alignItems: 'center' }}>
        <Toggle value={toggle} label="Sync" onValueChange={setToggle} />
        <Toggle value={false} label="Off" />
        <SegmentedControl label="Text size" value={segment} onChange={setSegment} options={[{ value: 'small', label: 'Small' }, { value: 'medium', label: 'Medium' }, { value: 'large', label: 'Large' }]} />
        <TavrinLoading presentation="inline" label="Saving" />
      </section>
      <Card>
        <SettingsRow icon="palette" label="Appearance" value="System" />
        <SettingsRow icon="typograph" label="Typography" selected />
        <SettingsRow icon="language" label="Language" value="English" expanded={false} last />
      </Card>
      <div style={{ display: 'flex', gap: 16 }}>
        <Card tone="muted" style={{ flex: 1 }}><AppText>A muted card.</AppText></Card>
        <Card tone="error" style={{ flex: 1 }}><AppText>An error card.</AppText></Card>
      </div>
      <Divider />
      <SwipeAction label={swiped ? 'Published' : 'Swipe to publish'} onComplete={() => setSwiped(true)} />
      <StateNotice kind="error" compact title="Could not load" description="Check your connection." actionLabel="Retry" colors={useThemeColorsForNotice()} />
      <section aria-label="Icons" style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
        {Object.keys(iconRegistry).map((name) => <Icon key={name} name={name} size={20} />)}
      </section>
    </main>
  );
}

function useThemeColorsForNotice() {
  const { tokens, colorScheme } = useTheme();
  return tokens[colorScheme];
}

async function start() {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
  const coachmarkStore = memoryStore({});
  Object.assign(window, { kitHarness: { coachmarks: coachmarkStore.data } });
  createRoot(document.getElementById('root') as HTMLElement).render(
    <StrictMode>
      <ThemeProvider storage={preferences} loadFont={async () => undefined}>
        <LifecycleProvider>
          <CoachmarkProvider route="/kit" storage={coachmarkStore}>
            <OverlayProvider>
              <KitPage />
              <CoachmarkViewport />
            </OverlayProvider>
          </CoachmarkProvider>
        </LifecycleProvider>
      </ThemeProvider>
    </StrictMode>,
  );
}

void start();
