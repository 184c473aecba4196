import { preferencesStorage } from '@/storage/stores';
import { createAppPasswordStore } from './appPassword';
import { createAttemptLimiter } from './attemptLimit';
import { createBiometricSetting } from './biometricSetting';
import { createBookPasswordStore } from './bookPassword';
import { createSecretRecords } from './secretRecords';
import { biometricAuthenticator } from './touchId';

const records = createSecretRecords({ storage: preferencesStorage, limiter: createAttemptLimiter(preferencesStorage) });

/** The stored Touch ID switch of the app lock. */
export const biometricSetting = createBiometricSetting(preferencesStorage);

/** The application's app password store. */
export const appPassword = createAppPasswordStore(records);

/** The application's book PIN store. */
export const bookPassword = createBookPasswordStore({
  records, storage: preferencesStorage, biometrics: biometricAuthenticator, biometricSetting,
});
