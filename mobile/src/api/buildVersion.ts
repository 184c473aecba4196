import { version } from '../../package.json';

/** The program's one version, from the web application's package; the native build reads the same field. */
export const BUILD_VERSION: string = version;
