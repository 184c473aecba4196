// A pop-up window of the application tries cloudkit_request and reports what it got.
(async () => {
  const shell = window.__TAVRIN_INTERNALS__;
  const results = {};
  try {
    results.accountStatus = {
      result: await shell.invoke('cloudkit_request', {
        request: { containerId: 'iCloud.com.holbek.tavrin', operation: 'accountStatus' },
      }),
    };
  } catch (error) {
    results.accountStatus = { error: String(error) };
  }
  await shell.invoke('test_cloudkit_report', { results });
})();
