#include "app_impl.h"

namespace tavrin::shell {

// Injected at document start into the top frame of every web view. It defines the page's only way
// to reach native commands, and only on the application's own pages. fetch is captured before any
// page script runs, so a page cannot intercept calls by replacing it later. Every document draws a
// random page token and sends it with each call: channel messages carry it back, and a document
// takes only messages for its own calls (channel ids start at 1 in every document).
const char* bridge_script() {
  return R"JS((function () {
  if (window.top !== window || location.protocol !== 'tavrin:' || location.host !== 'localhost') return;
  const post = window.fetch.bind(window);
  const channels = new Map();
  let nextChannel = 1;
  const bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  const page = Array.from(bytes, function (b) { return b.toString(16).padStart(2, '0'); }).join('');
  function invoke(name, args) {
    return post('ipc://localhost/' + encodeURIComponent(name) + '?page=' + page, {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain' },
      body: JSON.stringify(args === undefined ? {} : args),
    }).then(function (response) {
      return response.text().then(function (text) {
        if (!response.ok) throw text;
        return text.length ? JSON.parse(text) : null;
      });
    });
  }
  function registerChannel(onMessage) {
    const id = nextChannel++;
    channels.set(id, { onMessage: onMessage, next: 0, waiting: new Map() });
    return id;
  }
  function unregisterChannel(id) { channels.delete(id); }
  // Answers whether the message was taken: false tells the shell that nobody reads this channel.
  function deliver(id, index, message, token) {
    if (token !== page) return false;
    const channel = channels.get(id);
    if (!channel) return false;
    channel.waiting.set(index, message);
    while (channel.waiting.has(channel.next)) {
      const next = channel.waiting.get(channel.next);
      channel.waiting.delete(channel.next);
      channel.next += 1;
      try { channel.onMessage(next); } catch (error) { console.error(error); }
    }
    return true;
  }
  // Before its window closes the shell asks the page to save what it holds: listeners of the
  // flush event hand their work to waitUntil, and the answer comes once all of it has settled
  // (at once when nobody listens).
  function flush() {
    const pending = [];
    const detail = Object.freeze({ waitUntil: function (work) { pending.push(Promise.resolve(work)); } });
    window.dispatchEvent(new CustomEvent('tavrin-flush', { detail: detail }));
    return Promise.allSettled(pending).then(function () { return true; });
  }
  // os: this shell stands in for the Mac's on another system, so texts say "this computer", not "this Mac".
  Object.defineProperty(window, '__TAVRIN_INTERNALS__', {
    value: Object.freeze({ invoke: invoke, registerChannel: registerChannel,
                           unregisterChannel: unregisterChannel, deliver: deliver, flush: flush, os: 'linux' }),
    writable: false, configurable: false, enumerable: false,
  });
  // This build is distributed directly: account sign-in goes through the browser, not a system sheet.
  Object.defineProperty(window, '__TAVRIN_DIRECT_DISTRIBUTION__', {
    value: true, writable: false, configurable: false, enumerable: false,
  });
})();)JS";
}

}  // namespace tavrin::shell
