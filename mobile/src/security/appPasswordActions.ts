import { i18n } from '@/i18n';
import type { AppPasswordStore } from './appPassword';
import { appPassword } from './stores';

/** A first password was asked for while one is already stored. */
export class AppPasswordAlreadyConfiguredError extends Error {
  constructor() {
    super(i18n.t('appMessages.message220'));
    this.name = 'AppPasswordAlreadyConfiguredError';
  }
}

/** The named app-password operations of the screens, over `store`. */
export function createAppPasswordActions(store: AppPasswordStore) {
  return {
    /** Sets the first password; fails with `AppPasswordAlreadyConfiguredError` when one exists. */
    async setupAppPassword(secret: string): Promise<void> {
      if (await store.exists()) throw new AppPasswordAlreadyConfiguredError();
      await store.set(secret);
    },
    /** Unlocks with `secret`; false when no password exists or the secret is wrong. */
    async unlockApp(secret: string): Promise<boolean> {
      if (!(await store.exists())) return false;
      return store.unlock(secret);
    },
    /** Replaces the password after verifying the old one. */
    changeAppPassword: (oldSecret: string, newSecret: string) => store.change(oldSecret, newSecret),
    /** Removes the password after verifying it. */
    removeAppPassword: (secret: string) => store.remove(secret),
    /** Replaces the password of an unlocked app, or sets the first one. */
    async saveAppPassword(secret: string): Promise<void> {
      if (await store.exists()) await store.replace(secret);
      else await store.set(secret);
    },
  };
}

/** The app-password actions over the application's store. */
export const { setupAppPassword, unlockApp, changeAppPassword, removeAppPassword, saveAppPassword } = createAppPasswordActions(appPassword);
