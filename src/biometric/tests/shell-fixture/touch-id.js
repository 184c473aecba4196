// Calls the Touch ID commands the way the application's page does and reports what they answered.
const shell = window.__TAVRIN_INTERNALS__;

async function settle(promise) {
  try {
    return { result: await promise };
  } catch (error) {
    return { error: String(error) };
  }
}

(async () => {
  const results = {};
  results.missingCancelLabel = await settle(shell.invoke('authenticate_biometric', { localizedReason: 'Unlock Tavrin' }));
  results.availability = await settle(shell.invoke('biometric_availability', {}));
  results.authentication = await settle(
    shell.invoke('authenticate_biometric', { localizedReason: 'Unlock your library', cancelLabel: 'Use password' }));
  await shell.invoke('test_touch_id_done', { results });
  document.getElementById('status').textContent = 'done';
})();
