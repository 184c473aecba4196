// Dictates through speech_request the way the page's recogniser does (start, poll every 150 ms,
// stop, poll until the end, cancel) and reports every reply to the test.
const call = (args) => window.__TAVRIN_INTERNALS__.invoke('speech_request', args);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function settle(args) {
  try {
    return { result: await call(args) };
  } catch (error) {
    return { error: String(error) };
  }
}

async function pollUntilEnd(sessionId, events) {
  for (let i = 0; i < 200; i++) {
    const batch = await call({ operation: 'poll', sessionId, locale: '', onDevice: false });
    events.push(...batch);
    if (batch.some((event) => event.type === 'end')) return;
    await sleep(150);
  }
}

(async () => {
  const results = {};
  const sessionId = 'fixture-1';
  results.emptyPollId = await settle({ operation: 'poll', sessionId: '', locale: '', onDevice: false });
  results.underscoreLocale = await settle({ operation: 'start', sessionId, locale: 'en_US', onDevice: false });
  results.inspect = await settle({ operation: 'inspect', sessionId: '', locale: '', onDevice: false });
  results.unsupported = await settle({ operation: 'start', sessionId, locale: 'ko-KR', onDevice: false });
  results.start = await settle({ operation: 'start', sessionId, locale: 'en-US', onDevice: true });
  results.busy = await settle({ operation: 'start', sessionId: 'other', locale: 'en-US', onDevice: false });
  const events = [];
  // Listen while the recording plays, then stop and collect the rest.
  for (let i = 0; i < 22; i++) {
    events.push(...(await call({ operation: 'poll', sessionId, locale: '', onDevice: false })));
    await sleep(150);
  }
  results.stop = await settle({ operation: 'stop', sessionId, locale: '', onDevice: false });
  await pollUntilEnd(sessionId, events);
  results.events = events;
  results.cancel = await settle({ operation: 'cancel', sessionId, locale: '', onDevice: false });
  results.afterCancel = await settle({ operation: 'poll', sessionId, locale: '', onDevice: false });
  await window.__TAVRIN_INTERNALS__.invoke('test_speech_report', { results });
  document.getElementById('status').textContent = 'done';
})();
