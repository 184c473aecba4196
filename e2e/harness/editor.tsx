// A bare page with the note editor screen as its route mounts it: over the app's content store on the real
// SQLite worker, its position and writing-session records in the page's storage under a library identity of its own.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { I18nextProvider } from 'react-i18next';
import { MemoryRouter, Route, Routes, useParams } from 'react-router';
import { createLocalContent, createSqliteContentStore } from '@/content';
import { EditorContentProvider } from '@/editor/editorContent';
import { NoteEditorScreen } from '@/editor/session';
import { PositionSourcesContext } from '@/editor/viewport';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { editorPositionSources } from '@/routing/editorPositions';
import { mobileIdentityClient } from '@/identity/mobileIdentity';
import { MyAIUsageCard } from '@/personal/MyAIUsageCard';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { NetworkProvider } from '@/storage';

const content = createLocalContent(() => createSqliteContentStore('library:e2e-editor', 'device-e2e'));
/** The library identity positions are kept for on this page. */
const IDENTITY = 'identity-e2e';
// The device's own sources, with a library identity of the page's.
const sources = { ...editorPositionSources, identity: async () => IDENTITY };

/** The route's screen as the application's route file renders it, under the page's position sources. */
function NoteEditorRoute() {
  const { noteId = '' } = useParams();
  return (
    <PositionSourcesContext.Provider value={sources}>
      <NoteEditorScreen key={noteId} noteId={noteId} libraryPath="/library" />
    </PositionSourcesContext.Provider>
  );
}

const root = createRoot(document.getElementById('root') as HTMLElement);
const queries = new QueryClient();

// The application's query cache and network state, which the writing assistant reads.
function AppServices({ children }: { children: ReactNode }) {
  return (
    <I18nextProvider i18n={i18n}>
      <QueryClientProvider client={queries}>
        <LifecycleProvider>
          <NetworkProvider>{children}</NetworkProvider>
        </LifecycleProvider>
      </QueryClientProvider>
    </I18nextProvider>
  );
}

const harness = {
  /** The page's content store. */
  store: () => content.getRepository(),
  /** The identity whose positions and writing session the page keeps. */
  identity: IDENTITY,
  /** Opens the note editor route of a document. */
  open(documentId: string): void {
    root.render(
      <AppServices>
        <EditorContentProvider getStore={content.getRepository}>
          <ResponsiveLayoutProvider>
            <MemoryRouter key={documentId} initialEntries={['/library', `/note/${encodeURIComponent(documentId)}/edit`]} initialIndex={1}>
              <Routes>
                <Route path="/note/:noteId/edit" element={<NoteEditorRoute />} />
                <Route path="/library" element={<p data-testid="library">library</p>} />
              </Routes>
            </MemoryRouter>
          </ResponsiveLayoutProvider>
        </EditorContentProvider>
      </AppServices>,
    );
  },
  /** Gives the device a library identity with the backend (its session, else a new library), as onboarding does. */
  async deviceIdentity(): Promise<void> {
    await mobileIdentityClient.bootstrap({ newLibrary: true });
  },
  /** Shows the AI usage card of the personal page. */
  usage(): void {
    root.render(<AppServices><MyAIUsageCard /></AppServices>);
  },
  /** Removes the editor, as leaving the route does. */
  close(): void {
    root.render(<p data-testid="closed">closed</p>);
  },
};

Object.assign(window, { tavrinEditor: harness });
// The tests read the English texts.
void baseI18nInitialization.then(() => i18n.changeLanguage('en')).then(() => {
  document.body.dataset.ready = 'true';
});

export type TavrinEditorHarness = typeof harness;
