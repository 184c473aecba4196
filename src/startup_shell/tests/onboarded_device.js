// Runs at document start in the shell's main window (test builds only). On the profile's first page it marks
// onboarding as finished, as onboarding leaves it (the identity comes from the session the test stored); then it
// watches the page until the start-up sequence ends (navigation shell, failure notice or another route) and reports
// what it saw through a test command.
(function () {
  if (location.protocol !== 'tavrin:') return;
  const pref = (key) => 'tavrin.preferences.' + key;
  if (localStorage.getItem(pref('library.onboarding-complete')) === null) {
    localStorage.setItem(pref('library.onboarding-complete'), 'true');
  }

  const started = Date.now();
  let retries = 0;
  let firstFailure = null;
  const visible = (element) => element !== null && element.getBoundingClientRect().width > 0;
  const report = (outcome) => {
    const sidebar = document.querySelector('[data-testid="app-sidebar"]');
    const current = sidebar && sidebar.querySelector('[aria-current="page"]');
    window.__TAVRIN_INTERNALS__.invoke('test_startup_shell_seen', {
      outcome: outcome,
      retries: retries,
      firstFailure: firstFailure,
      path: location.pathname,
      sidebarWidth: sidebar ? Math.round(sidebar.getBoundingClientRect().width) : 0,
      sidebarHeight: sidebar ? Math.round(sidebar.getBoundingClientRect().height) : 0,
      viewportHeight: window.innerHeight,
      currentDestination: current ? current.getAttribute('aria-label') : null,
      routeNotFound: document.querySelector('[data-testid="route-not-found"]') !== null,
      homeShown: visible(document.querySelector('[data-testid="home-bookshelf"]')),
      failure: (document.querySelector('.startup-failure') || { dataset: {} }).dataset.error || null,
      onboardingReturnTo: localStorage.getItem(pref('library.onboarding-return-to')),
      text: document.body ? document.body.innerText.slice(0, 400) : '',
    });
  };
  const watch = () => {
    // The library route has its screen once the home's bookshelf shows (or the route's not-found screen, which the
    // test refuses).
    const routeShown = visible(document.querySelector('[data-testid="home-bookshelf"]')) ||
      document.querySelector('[data-testid="route-not-found"]') !== null;
    if (visible(document.querySelector('[data-testid="app-sidebar"]')) && location.pathname === '/library' && routeShown) {
      // Two frames, so the screenshot taken on the report shows the painted shell.
      requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => report('navigation shell'), 300)));
    } else if (document.querySelector('.startup-failure')) {
      // A first start creates the database; on a busy machine that can pass the 8 s limit once. The notice's own
      // retry then runs the whole set-up again, as a writer would; a second failure is reported.
      const failure = document.querySelector('.startup-failure');
      if (retries >= 1) return report('start-up failed');
      retries += 1;
      firstFailure = failure.dataset.error || null;
      failure.querySelector('button').click();
      setTimeout(watch, 100);
    } else if (location.pathname.startsWith('/onboarding')) {
      report('sent to onboarding');
    } else if (Date.now() - started > 45000) {
      report('nothing after 45 s');
    } else {
      setTimeout(watch, 100);
    }
  };
  document.addEventListener('DOMContentLoaded', watch);
})();
