// A bare page with the editor surface and its own tool row, as a host without a toolbar of its own shows it:
// the "More tools" panel and its dialogs, with one host action ("Dictation") whose calls the page records.
import { createRoot } from 'react-dom/client';
import { I18nextProvider } from 'react-i18next';
import { ProseSurface } from '@/editor/surface';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';

const actions: string[] = [];

const harness = {
  /** The host actions the surface handed over, in order. */
  actions: () => [...actions],
};

createRoot(document.getElementById('root') as HTMLElement).render(
  <I18nextProvider i18n={i18n}>
    <ProseSurface
      identity={{ documentId: 'doc-tools', surfaceId: 'body', sessionEpoch: '1-tools' }}
      richTools
      documentActions={['Dictation']}
      onDocumentAction={(name) => {
        actions.push(name);
        return null;
      }}
    />
  </I18nextProvider>,
);

Object.assign(window, { tavrinTools: harness });
void baseI18nInitialization.then(() => i18n.changeLanguage('en')).then(() => {
  document.body.dataset.ready = 'true';
});

export type TavrinToolsHarness = typeof harness;
