// The page side of the shell's lifecycle tests. The harness names the scenario; the page plays its
// part and reports through test_step.
const shell = window.__TAVRIN_INTERNALS__;
const step = (name, values) => shell.invoke('test_step', Object.assign({ step: name }, values || {}));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function collect(into) {
  return shell.registerChannel((message) => into.push(message));
}

// A stream of the personal AI relay is running when the page reloads: the new document must get
// none of its messages, even on a channel with the same id, and the relay must stop.
async function reload() {
  if (sessionStorage.getItem('phase') !== 'reloaded') {
    sessionStorage.setItem('phase', 'reloaded');
    const received = [];
    const id = collect(received);
    shell.invoke('personal_ai_request', {
      id: 'stream-1', url: 'https://api.openai.com/v1/chat/completions', method: 'POST',
      headers: { 'content-type': 'application/json' }, body: 'trickle', channel: '__CHANNEL__:' + id,
    }).catch(() => {});
    while (received.filter((m) => m.bytes).length < 3) await sleep(20);
    await step('streaming', { channel: id, received: received.length });
    location.reload();
    return;
  }
  const received = [];
  const id = collect(received);  // the first channel of this document: the same id as before
  await sleep(1500);             // the old stream would have sent ~30 pieces by now
  const stale = received.length;
  await shell.invoke('test_channel', { count: 20, channel: '__CHANNEL__:' + id });
  const own = received.slice(stale);
  await step('reloaded', {
    channel: id, stale, own: own.length,
    inOrder: own.every((message, index) => message.n === index),
  });
}

// As many long commands as there are workers hold their threads; an asset and a short command
// must still be answered at once.
async function starve() {
  const holds = await shell.invoke('test_workers', {}) * 2;
  const running = [];
  for (let n = 0; n < holds; ++n) running.push(shell.invoke('test_hold', {}));
  while ((await shell.invoke('test_held', {})) < holds) await sleep(20);
  // The quickest of three answers: starved threads delay every one of them by seconds, while a
  // busy test machine may delay a single one a little.
  const timed = async (work) => {
    let best = Infinity;
    let value;
    for (let n = 0; n < 3; ++n) {
      const started = performance.now();
      value = await work();
      best = Math.min(best, performance.now() - started);
    }
    return [best, value];
  };
  const [asset, text] = await timed(() => fetch('/popup.html?fresh=' + Math.random()).then((r) => r.text()));
  const [command, echoed] = await timed(() => shell.invoke('test_echo', { value: 7 }));
  await step('starved', { holds, asset, command, served: text.includes('pop-up'), echoed });
  await Promise.all(running);
}

// Typed text is saved by the page's flush handler before the program quits.
async function quit() {
  window.addEventListener('tavrin-flush', (event) => {
    event.detail.waitUntil(sleep(300).then(() =>
      shell.invoke('test_flushed', { text: document.getElementById('field').value })));
  });
  const received = [];
  const id = collect(received);
  shell.invoke('personal_ai_request', {
    id: 'held', url: 'https://api.openai.com/v1/chat/completions', method: 'POST',
    headers: {}, body: 'hold', channel: '__CHANNEL__:' + id,
  }).catch(() => {});
  while (received.filter((m) => m.bytes).length < 1) await sleep(20);
  document.getElementById('field').focus();
  await step('ready');
}

// Outside pages go to the system browser; sign-in hosts and the app's own pages stay in the app;
// a blank pop-up pointed at a foreign page hands it to the browser, so the page cannot reach its opener. The harness calls this, so it counts as the person's
// action: every window opens before the first wait.
window.runPopups = async function (outsideUrl, evilUrl) {
  const link = document.getElementById('outside');
  link.href = outsideUrl + '?via=link';
  link.click();
  window.open(outsideUrl + '?via=open&q=two words');
  window.open('https://accounts.google.com/o/oauth2/v2/auth?client_id=x');
  window.open('/popup.html');
  window.open('file:///etc/passwd');
  const blank = window.open('about:blank');
  const hijacked = new Promise((resolve) => window.addEventListener('message', (event) => resolve(String(event.data)), { once: true }));
  blank.location = evilUrl;
  const tried = await Promise.race([hijacked, sleep(4000).then(() => 'no answer')]);
  await sleep(700);
  await step('popups', { tried, location: location.href });
};

// Full screen and focus, for real under a window manager: the page measures its own size.
async function screen_() {
  const size = () => [window.innerWidth, window.innerHeight];
  const toggled = async () => {
    const resized = new Promise((resolve) => window.addEventListener('resize', resolve, { once: true }));
    await shell.invoke('toggle_fullscreen', {});
    await Promise.race([resized, sleep(3000)]);
    await sleep(300);
    return size();
  };
  const before = size();
  const full = await toggled();
  const after = await toggled();
  const focused = await shell.invoke('focus_writing_webview', {});
  await step('screen', { before, full, after, screen: [window.screen.width, window.screen.height], focused });
}

// Called by the harness once another window has the focus.
window.checkBehind = async function () {
  await step('behind', { focused: await shell.invoke('focus_writing_webview', {}) });
};

(async () => {
  const scenario = await shell.invoke('test_scenario', {});
  if (scenario.name === 'reload') await reload();
  else if (scenario.name === 'starve') await starve();
  else if (scenario.name === 'quit') await quit();
  else if (scenario.name === 'popups') await step('ready');
  else if (scenario.name === 'screen') await screen_();
})().catch((error) => step('failed', { error: String(error && error.stack || error) }));
