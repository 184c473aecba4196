// The application's configuration compiled into the bundle beside its build settings: what does not
// change between environments, such as the iCloud container the library syncs through.

/** The configuration's fields; `extra` holds the application's own. */
export interface AppConfiguration {
  readonly extra: {
    /** The iCloud container of the library; absent or empty leaves iCloud unconfigured. */
    readonly iCloudContainerIdentifier?: string;
  };
}

/** This application's configuration. */
export const appConfiguration: AppConfiguration = {
  extra: { iCloudContainerIdentifier: 'iCloud.com.holbek.tavrin' },
};

/** The iCloud container a configuration names; empty when it names none. */
export function iCloudContainerIdentifier(configuration: AppConfiguration = appConfiguration): string {
  return configuration.extra.iCloudContainerIdentifier?.trim() ?? '';
}
