#include "app_impl.h"

namespace tavrin::shell {

// Injected at document start into the top frame of every web view. It defines the page's only way
// to reach native commands, and only on the application's own pages. fetch is captured before any
// page script runs, so a page cannot intercept calls by replacing it later.
const char* bridge_script() {
  return R"JS((function () {
  if (window.top !== window || location.protocol !== 'tavrin:' || location.host !== 'localhost') return;
  const post = window.fetch.bind(window);
  const channels = new Map();
  let nextChannel = 1;
  function invoke(name, args) {
    return post('ipc://localhost/' + encodeURIComponent(name), {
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
  function deliver(id, index, message) {
    const channel = channels.get(id);
    if (!channel) return;
    channel.waiting.set(index, message);
    while (channel.waiting.has(channel.next)) {
      const next = channel.waiting.get(channel.next);
      channel.waiting.delete(channel.next);
      channel.next += 1;
      try { channel.onMessage(next); } catch (error) { console.error(error); }
    }
  }
  Object.defineProperty(window, '__TAVRIN_INTERNALS__', {
    value: Object.freeze({ invoke: invoke, registerChannel: registerChannel,
                           unregisterChannel: unregisterChannel, deliver: deliver }),
    writable: false, configurable: false, enumerable: false,
  });
})();)JS";
}

}  // namespace tavrin::shell
