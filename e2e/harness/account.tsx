// A page of the account sign-in for the browser tests: "Sign in with Apple" runs the browser
// authorization on the recovery path (the system browser is a list of opened addresses here), the
// waiting card shows while it runs, and the outcome is shown the way screens show it.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { createAccountLoginAdapter } from '@/identity/accountLoginAdapter';
import { Button, AppText } from '@/kit';
import { userFacingError } from '@/errors/userFacingError';
import { ExternalAuthenticationNotice } from '@/startup/ExternalAuthenticationNotice';

const opened: string[] = [];
(window as unknown as { openedAddresses: string[] }).openedAddresses = opened;
const adapter = createAccountLoginAdapter({
  insideShell: () => new URLSearchParams(location.search).get('outside') !== '1',
  directDistribution: () => true,
  openBrowser: async (url) => { opened.push(url); },
});

function SignIn() {
  const [outcome, setOutcome] = useState('');
  const signIn = async () => {
    setOutcome('');
    try {
      const credential = await adapter.authenticate('apple', 'server-nonce');
      setOutcome(credential.proof.length > 0 ? 'signed-in' : '');
    } catch (error) {
      setOutcome(userFacingError(error));
    }
  };
  return (
    <main style={{ padding: 24 }}>
      <Button label="Sign in with Apple" onPress={() => void signIn()} />
      <AppText data-testid="sign-in-outcome">{outcome}</AppText>
      <ExternalAuthenticationNotice />
    </main>
  );
}

await baseI18nInitialization;
await i18n.changeLanguage('en');
createRoot(document.getElementById('root')!).render(<StrictMode><SignIn /></StrictMode>);
