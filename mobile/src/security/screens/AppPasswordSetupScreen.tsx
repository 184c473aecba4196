import { useEffect } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { useAppPasswordConfigured } from '../appPasswordHooks';
import { AppPasswordSetupModal } from './AppPasswordSetupModal';
import { useReturnTo } from './returnTo';
import { SecurityScreen } from './SecurityScreen';

/** The first-password screen: the setup modal while no password exists, then on to the safe `returnTo`. */
export function AppPasswordSetupScreen() {
  const navigate = useNavigate();
  const location = useLocation();
  const returnTo = useReturnTo();
  const configured = useAppPasswordConfigured();

  useEffect(() => {
    if (configured === true) navigate(returnTo, { replace: true });
  }, [configured, navigate, returnTo]);

  if (configured !== false) return null;
  // Opened straight, there is no earlier entry to go back to: closing then goes on to `returnTo`.
  const close = () => (location.key === 'default' ? navigate(returnTo, { replace: true }) : navigate(-1));
  return (
    <SecurityScreen testId="app-password-setup">
      <AppPasswordSetupModal onClose={close} onSaved={() => navigate(returnTo, { replace: true })} />
    </SecurityScreen>
  );
}
