import type { LibraryIdentity } from '@/identity';

/**
 * A new library whose onboarding keys could not be written. With `identity` the backend identity was
 * already created, so the library exists and its code screen records it again; without one nothing
 * was created.
 */
export class LibraryCreationPersistenceError extends Error {
  readonly identity?: LibraryIdentity;

  constructor(identity: LibraryIdentity | undefined, cause: unknown) {
    super('library-creation-settings-failed', { cause });
    this.name = 'LibraryCreationPersistenceError';
    if (identity !== undefined) this.identity = identity;
  }
}
