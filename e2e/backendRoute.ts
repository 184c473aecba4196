import type { BrowserContext } from '@playwright/test';
import type { BackendStandIn } from '../mobile/src/testing/backendStandIn';

/**
 * The page's bundle talks to the backend address it was built with; its API requests go to the test's
 * own stand-in instead, over real HTTP, answered for the page's origin.
 */
export async function routeApiToStandIn(context: BrowserContext, backend: () => BackendStandIn, pageOrigin: string): Promise<void> {
  await context.route((url) => url.pathname.startsWith('/api/v1/') && url.origin !== pageOrigin, async (route) => {
    const address = new URL(route.request().url());
    // The stand-in refuses foreign origins; the request goes on as the shell's page would send it.
    const headers = { ...route.request().headers(), origin: 'tavrin://localhost' };
    let response;
    try {
      response = await route.fetch({ url: `${backend().url}${address.pathname}${address.search}`, headers });
    } catch {
      await route.abort().catch(() => undefined);
      return;
    }
    // A request the page gave up meanwhile (a stopped AI answer) has no one left to answer.
    await route.fulfill({ response, headers: { ...response.headers(), 'access-control-allow-origin': pageOrigin, 'access-control-expose-headers': 'x-request-id' } })
      .catch(() => undefined);
  });
}
