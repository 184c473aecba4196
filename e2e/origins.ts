// Where the browser tests find the product bundle and the harness pages. scripts/test picks free ports
// and passes them on, so two checkouts can run their browser tests at once on one machine.
const APP_PORT = Number(process.env.TAVRIN_E2E_APP_PORT ?? 4173);
const HARNESS_PORT = Number(process.env.TAVRIN_E2E_HARNESS_PORT ?? 4174);

/** The product bundle, as the shell embeds it, served by vite preview. */
export const APP_ORIGIN = process.env.TAVRIN_APP_ORIGIN ?? `http://127.0.0.1:${APP_PORT}`;
/** The bare harness pages over the same sources. */
export const HARNESS_ORIGIN = process.env.TAVRIN_HARNESS_ORIGIN ?? `http://127.0.0.1:${HARNESS_PORT}`;
/** The ports themselves, for the web servers the config starts. */
export const PORTS = { app: APP_PORT, harness: HARNESS_PORT };
