import { NewLibraryCodeScreen } from '@/onboarding';

/** "/onboarding/result": the code of the library created on this device. */
export default function NewLibraryCodeRoute() {
  return <NewLibraryCodeScreen />;
}
