// Checks the shell from inside the main window's page and reports the results through a command.
const shell = window.__TAVRIN_INTERNALS__;
const results = {};

function record(name, ok, detail) {
  results[name] = { ok: Boolean(ok), detail: detail === undefined ? null : String(detail) };
}

// JSON text with object keys sorted, so values compare regardless of key order.
function canonical(value) {
  if (Array.isArray(value)) return '[' + value.map(canonical).join(',') + ']';
  if (value && typeof value === 'object') {
    return '{' + Object.keys(value).sort().map((key) => JSON.stringify(key) + ':' + canonical(value[key])).join(',') + '}';
  }
  return JSON.stringify(value);
}

async function rejection(name, args) {
  try {
    await shell.invoke(name, args);
    return '<resolved>';
  } catch (error) {
    return error;
  }
}

async function runChecks() {
  record('served from the asset table', location.href === 'tavrin://localhost/index.html', location.href);
  record('Mac WebKit user agent', navigator.userAgent ===
    'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)', navigator.userAgent);
  record('bridge present', typeof shell === 'object' && typeof shell.invoke === 'function');

  const value = { text: '한글 ✓ "quoted"', list: [1, 2.5, null, true], nested: { empty: {} } };
  const echoed = await shell.invoke('test_echo', { value });
  record('invoke round-trips', canonical(echoed) === canonical(value), JSON.stringify(echoed));
  record('frame command answers', (await shell.invoke('startup_diagnostic', { message: 'started' })) === null);

  const missing = await rejection('startup_diagnostic', {});
  record('argument error text', missing ===
    'invalid args `message` for command `startup_diagnostic`: command startup_diagnostic missing required key message', missing);
  const unknown = await rejection('no_such_command', {});
  record('unknown command', unknown === 'Command no_such_command not found', unknown);
  const acl = await rejection('plugin:dialog|message', {});
  record('grant refuses', acl === 'Command plugin:dialog|message not allowed by ACL', acl);
  const unavailable = await rejection('plugin:window|title', {});
  record('granted but not built', unavailable === 'Command plugin:window|title is not available in this build', unavailable);
  const forbidden = await rejection('plugin:fs|read_file', { path: '/etc/hostname' });
  record('forbidden path', forbidden === 'forbidden path: /etc/hostname', forbidden);

  const received = [];
  const id = shell.registerChannel((message) => received.push(message));
  const count = await shell.invoke('test_channel', { count: 500, channel: '__CHANNEL__:' + id });
  const inOrder = received.length === 500 && received.every((message, index) => message.n === index);
  record('channel delivers in order before the reply', count === 500 && inOrder, received.length);
  shell.unregisterChannel(id);

  window.__TAVRIN_DIRECT_DISTRIBUTION__ = false;
  try { delete window.__TAVRIN_DIRECT_DISTRIBUTION__; } catch (error) { /* refused either way */ }
  try { Object.defineProperty(window, '__TAVRIN_DIRECT_DISTRIBUTION__', { value: false }); } catch (error) { /* refused */ }
  record('direct distribution flag stays true', window.__TAVRIN_DIRECT_DISTRIBUTION__ === true,
    window.__TAVRIN_DIRECT_DISTRIBUTION__);
  window.__TAVRIN_INTERNALS__ = null;
  record('bridge cannot be replaced', window.__TAVRIN_INTERNALS__ === shell);

  const script = document.createElement('script');
  script.textContent = 'window.__inlineRan = true;';
  document.head.appendChild(script);
  record('inline script without the nonce does not run', window.__inlineRan !== true);
  const style = document.querySelector('style');
  record('style carries a fresh nonce', /^[0-9]+$/.test(style.nonce), style.nonce);

  record('toggle_fullscreen answers null', (await shell.invoke('toggle_fullscreen', {})) === null &&
    (await shell.invoke('toggle_fullscreen', {})) === null);
  const focused = await shell.invoke('focus_writing_webview', {});
  record('focus_writing_webview answers a boolean', typeof focused === 'boolean', focused);

  // The main window refuses sub-frames (even of its own files; pages already forbid framing by
  // their policy, so a script file is framed here) and navigations away from the application.
  const frame = document.createElement('iframe');
  frame.src = '/popup.js';
  document.body.appendChild(frame);
  location.href = 'about:blank';
  await new Promise((resolve) => setTimeout(resolve, 700));
  let framed;
  try { framed = frame.contentWindow.location.href; } catch (error) { framed = 'cross-origin: ' + error; }
  record('sub-frame refused', framed === 'about:blank', framed);
  record('navigation away refused', location.href === 'tavrin://localhost/index.html', location.href);

  await shell.invoke('test_step', { step: 'checks', results });
  document.getElementById('status').textContent = 'checked';
}

// Called by the harness: two pop-ups showing application pages.
window.openPopups = function () {
  window.open('/popup.html?title=Popup%20One', '_blank', 'width=480,height=360');
  window.open('/popup.html?title=Popup%20Two');
};

// Called by the harness: a pop-up showing a page that is not the application's tries a command, and a
// second blank pop-up is pointed at an outside page, which must not load in it: the pop-up closes and
// the page goes to the browser. Both windows open before the first wait, while the harness's call still
// counts as a user action.
window.probeForeignPages = async function (remoteUrl) {
  const blank = window.open('about:blank');
  const pointed = window.open('about:blank');
  pointed.location = remoteUrl;
  let blankAnswer;
  try {
    const response = await blank.fetch('ipc://localhost/test_record', { method: 'POST', body: '{}' });
    blankAnswer = response.status + ' ' + (await response.text());
  } catch (error) {
    blankAnswer = 'network error: ' + error;
  }
  let waited = 0;
  while (!pointed.closed && waited < 10000) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    waited += 50;
  }
  await shell.invoke('test_step', { step: 'foreign', blank: blankAnswer, remote: pointed.closed ? 'closed' : 'still open' });
};

runChecks().catch((error) => shell.invoke('test_step', { step: 'failed', error: String(error) }));
