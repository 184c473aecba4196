// Runs at document start in the shell's main window (test builds only). A fresh profile meets onboarding: at each
// step this script names what the page shows and where the control a person would use sits, through a test command;
// the test then clicks it, presses keys or types with xdotool, as a person would, and answers the shell's save dialog.
// It never presses anything itself. Past onboarding the writer creates a book from the library's home; when the new
// book's screen shows, it reports what the profile holds. A restart (onboarding already finished) reports the home's
// bookshelf once it lists a book.
(function () {
  if (location.protocol !== 'tavrin:') return;
  const pref = (key) => 'tavrin.preferences.' + key;
  const invoke = (command, args) => window.__TAVRIN_INTERNALS__.invoke(command, args);
  const started = Date.now();
  const stages = [];
  let retries = 0;
  let firstFailure = null;
  let current = null;
  let since = 0;
  let repeats = 0;

  const visible = (element) => element != null && element.getBoundingClientRect().width > 0;
  const named = (root, name) =>
    root ? Array.from(root.querySelectorAll('button')).find((b) => visible(b) && b.textContent.trim() === name) : undefined;
  // The book the writer creates, typed into the new-book dialog.
  const BOOK_TITLE = 'Salt and Iron';
  // A run that starts on a profile whose onboarding is finished is the restart; the answer is kept for the
  // window's session, so a reload within the first run does not change it.
  const RUN_KEY = 'tavrin-test.onboarding-shell-restart';
  if (sessionStorage.getItem(RUN_KEY) === null) {
    sessionStorage.setItem(RUN_KEY, String(localStorage.getItem(pref('library.onboarding-complete')) === 'true'));
  }
  const restart = sessionStorage.getItem(RUN_KEY) === 'true';
  const dialogNamed = (name) =>
    Array.from(document.querySelectorAll('[role="dialog"]')).find((dialog) => {
      const label = document.getElementById(dialog.getAttribute('aria-labelledby') || '');
      return visible(dialog) && label !== null && label.textContent.trim() === name;
    });
  const shelfTitles = () =>
    Array.from(document.querySelectorAll('[data-testid="home-book-card"] h3')).map((title) => title.textContent.trim());
  const centre = (element) => {
    const box = element.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  };

  // What the page shows now, and what a person does next: [stage, action, control].
  const look = () => {
    const walkthrough = document.querySelector('[data-testid="onboarding-walkthrough"]');
    if (visible(walkthrough)) {
      const page = (walkthrough.querySelector('[data-testid="walkthrough-page"]') || {}).textContent || '';
      // The first Next is clicked; the button keeps the focus, so the second is the Return key.
      if (page === '1 of 4') return ['walkthrough 1', 'click', named(walkthrough, 'Next')];
      if (page === '2 of 4' && document.activeElement === named(walkthrough, 'Next')) return ['walkthrough 2', 'key Return', null];
      if (page === '2 of 4') return ['walkthrough 2', 'click', named(walkthrough, 'Next')];
      if (page === '3 of 4') return ['walkthrough 3', 'click', named(walkthrough, 'Skip')];
      if (page === '4 of 4') return ['walkthrough 4', 'click', named(walkthrough, 'Get started')];
    }
    const start = document.querySelector('[data-testid="onboarding-start"]');
    if (visible(start)) return ['start', 'click', named(start, 'Start a new library')];
    const code = document.querySelector('[data-testid="library-code"]');
    if (location.pathname === '/onboarding/result' && visible(code)) {
      const feedback = (document.querySelector('[data-testid="library-code-feedback"]') || {}).textContent || '';
      if (!stages.includes('library code')) return ['library code', 'click', named(document.body, 'Copy')];
      // The save dialog is the shell's own window: the test answers it with the keyboard.
      if (feedback === 'Library code copied.') return ['copied', 'click and save', named(document.body, 'Save as text')];
      if (feedback === 'Library code saved.') return ['saved', 'click', named(document.body, 'Go to my library')];
    }
    // A guide of the screen stands over it: the writer reads each card and goes on with its Next (Done on the last).
    const guide = document.querySelector('.coachmark-viewport');
    if (visible(guide)) {
      const heading = (guide.querySelector('h2') || {}).textContent || '';
      return ['guide ' + heading, 'click', named(guide, 'Next') || named(guide, 'Done')];
    }
    // Only the first run creates the book; the restart just looks.
    if (restart) return null;
    const form = dialogNamed('New book');
    if (form) {
      const title = Array.from(form.querySelectorAll('input')).find((input) =>
        Array.from(input.labels || []).some((label) => label.textContent.trim().startsWith('Title')));
      if (title && title.value === '' && document.activeElement !== title) return ['title field', 'click', title];
      if (title && title.value === '') return ['title', 'type ' + BOOK_TITLE, null];
      if (title && title.value === BOOK_TITLE) return ['create', 'click', named(form, 'Create book')];
      return null;
    }
    const shelf = document.querySelector('[data-testid="home-bookshelf"]');
    if (location.pathname === '/library' && visible(shelf) && !stages.includes('create')) {
      return ['library', 'click', document.querySelector('[data-testid="home-new-book"]')];
    }
    return null;
  };

  const finish = (outcome) => {
    const sidebar = document.querySelector('[data-testid="app-sidebar"]');
    invoke('test_onboarding_shell_done', {
      outcome: outcome,
      stages: stages,
      retries: retries,
      firstFailure: firstFailure,
      path: location.pathname,
      sidebarVisible: visible(sidebar),
      complete: localStorage.getItem(pref('library.onboarding-complete')),
      walkthroughSeen: localStorage.getItem(pref('onboarding.walkthrough-seen.v1')),
      result: localStorage.getItem(pref('library.onboarding-result')),
      creation: localStorage.getItem(pref('library.onboarding-creation')),
      bookTitle: (document.querySelector('[data-testid="book-title"]') || {}).textContent || null,
      shelf: shelfTitles(),
      text: document.body ? document.body.innerText.slice(0, 400) : '',
    });
  };

  // Two frames, so the screenshot taken on the report shows the painted screen.
  const finishPainted = (outcome) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => finish(outcome), 300)));

  const watch = async () => {
    const sidebarShown = visible(document.querySelector('[data-testid="app-sidebar"]'));
    // The restart ends on the home once its bookshelf lists a book, with no guide over it.
    if (restart && location.pathname === '/library' && sidebarShown && shelfTitles().length > 0 &&
        !visible(document.querySelector('.coachmark-viewport'))) {
      return finishPainted('library');
    }
    // The first run ends on the created book's own screen.
    const bookTitle = document.querySelector('[data-testid="book-title"]');
    if (!restart && /^\/book\/[^/]+$/.test(location.pathname) && visible(bookTitle) && bookTitle.textContent === BOOK_TITLE &&
        !visible(document.querySelector('.coachmark-viewport'))) {
      return finishPainted('book');
    }
    const failure = document.querySelector('.startup-failure');
    if (failure) {
      // A first start creates the database; on a busy machine that can pass the 8 s limit once. The notice's
      // retry runs the set-up again, as a writer would; a second failure is reported.
      if (retries >= 1) return finish('start-up failed: ' + (failure.dataset.error || ''));
      retries += 1;
      firstFailure = failure.dataset.error || null;
      failure.querySelector('button').click();
      return setTimeout(watch, 100);
    }
    if (Date.now() - started > 80000) return finish('stuck after: ' + stages.join(', '));
    const seen = look();
    const control = seen && seen[2];
    const ready = seen && (seen[1].startsWith('key') || seen[1].startsWith('type') || (control && !control.disabled));
    // A step is asked for once; again only when the page still shows it 6 s later (the press was lost).
    if (ready && (seen[0] !== current || Date.now() - since > 6000)) {
      if (seen[0] === current) repeats += 1;
      if (repeats > 2) return finish('the page ignored ' + seen[0]);
      current = seen[0];
      since = Date.now();
      if (stages[stages.length - 1] !== seen[0]) stages.push(seen[0]);
      const point = control ? centre(control) : { x: 0, y: 0 };
      await invoke('test_onboarding_shell_step', {
        stage: seen[0],
        action: seen[1],
        x: point.x,
        y: point.y,
        viewportWidth: window.innerWidth,
        viewportHeight: window.innerHeight,
        code: (document.querySelector('[data-testid="library-code"]') || {}).textContent || null,
      });
    }
    setTimeout(watch, 150);
  };
  document.addEventListener('DOMContentLoaded', () => setTimeout(watch, 100));
})();
