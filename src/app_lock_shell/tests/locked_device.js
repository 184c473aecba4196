// Runs at document start in the shell's main window (test builds only). On the profile's first page it stores an
// onboarded device with an app password (PIN 135790), Touch ID switched on and periodic locking; then it watches the
// page: the library's gate should send it to the unlock screen, the Touch ID prompt should open by itself and lead
// back to the library. It reports through test commands, then records the foreground events the shell raises while the
// test moves the keyboard focus away from the window and back.
(function () {
  if (location.protocol !== 'tavrin:') return;
  const pref = (key) => 'tavrin.preferences.' + key;
  if (localStorage.getItem(pref('security.app-password.v1')) === null) {
    const seed = {
      'identity.current': JSON.stringify({ id: 'library-1', status: 'active', displayUid: '12345678' }),
      'library.onboarding-complete': 'true',
      'app-language': 'en',
      'security.app-password.v1': JSON.stringify({
        salt: 'd4de4c2ffe7233301936c02ebe5fdce5',
        verifier: 'b60b1b7459861c9cef9c0fdcc5bd469686260f01e62e1a432067021e31050b18',
        scheme: 'pbkdf2-sha256',
        iterations: 310000,
      }),
      'security.biometric-enabled.v1': 'true',
      'security.app-lock-timing.v1': 'on-background',
    };
    for (const key of Object.keys(seed)) localStorage.setItem(pref(key), seed[key]);
  }

  const invoke = (name, args) => window.__TAVRIN_INTERNALS__.invoke(name, args);
  const started = Date.now();
  const paths = [];
  const foreground = [];
  let retries = 0;
  let phase = 'locking';
  let leftAt = 0; // events before the test moves the focus do not count
  const visible = (selector) => {
    const element = document.querySelector(selector);
    return element !== null && element.getBoundingClientRect().width > 0;
  };
  const text = () => (document.body ? document.body.innerText.slice(0, 400) : '');

  window.addEventListener('tavrin-foreground', (event) => {
    foreground.push(event.detail.state);
    const away = foreground.indexOf('inactive', leftAt);
    if (phase === 'away' && away >= 0 && foreground.indexOf('active', away) > away) {
      phase = 'done';
      invoke('test_app_lock_done', { foreground: foreground });
    }
  });

  const watch = () => {
    const path = location.pathname + location.search;
    if (paths[paths.length - 1] !== path) paths.push(path);
    const failure = document.querySelector('.startup-failure');
    if (failure && retries < 1) {
      // A first start creates the database; on a busy machine that can pass its limit once.
      retries += 1;
      failure.querySelector('button').click();
    } else if (phase === 'locking' && visible('[data-testid="pin-modal"]')) {
      phase = 'prompting';
      invoke('test_app_lock_seen', { what: 'unlock screen', text: text() });
    } else if (location.pathname === '/library' && visible('[data-testid="app-sidebar"]')) {
      phase = 'away';
      leftAt = foreground.length;
      invoke('test_app_lock_seen', { what: 'library', paths: paths, text: text() });
      return;
    } else if (Date.now() - started > 60000) {
      invoke('test_app_lock_seen', { what: 'nothing after 60 s', paths: paths, text: text() });
      return;
    }
    setTimeout(watch, 100);
  };
  document.addEventListener('DOMContentLoaded', watch);
})();
