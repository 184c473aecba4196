// A bare page with the cast view in its editing form, as the cast writing session holds it: the model in
// state and every edit through the undo history. The test reads the model back as the stored body.
import { useCallback, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { I18nextProvider } from 'react-i18next';
import { CastDocumentView, useCastHistory } from '@/cards';
import { type CardDocument, parseCast, serializeCast } from '@/formats';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';

const start = parseCast(`<!--tavrin:cast-->

## Mira
<!-- tavrin:cast:id mira -->
- 역할: 주인공

## Tomas
<!-- tavrin:cast:id tomas -->
- 역할: 조연
`)!;

let current: CardDocument = start;

function CastSession() {
  const [model, setModel] = useState(start);
  const change = useCallback((update: (model: CardDocument) => CardDocument) => {
    setModel((previous) => {
      current = update(previous);
      return current;
    });
  }, []);
  const history = useCastHistory(model, change);
  return (
    <div style={{ maxWidth: 900, margin: '0 auto', padding: 16 }}>
      <CastDocumentView data={model} title="Harbour cast" edit={history.edit} onFinish={history.finish} undo={history.undo} undoCount={history.undoCount} />
    </div>
  );
}

const harness = {
  /** The cast as it would be stored. */
  body: () => serializeCast(current),
};

createRoot(document.getElementById('root') as HTMLElement).render(
  <I18nextProvider i18n={i18n}>
    <CastSession />
  </I18nextProvider>,
);

Object.assign(window, { tavrinCast: harness });
void baseI18nInitialization.then(() => i18n.changeLanguage('en')).then(() => {
  document.body.dataset.ready = 'true';
});

export type TavrinCastHarness = typeof harness;
