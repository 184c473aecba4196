// Calls cloudkit_request the way the application's CloudKit client does, reports the outcomes,
// then asks the test to open a pop-up that tries the same.
const containerId = 'iCloud.com.holbek.tavrin';

async function settle(name, args) {
  try {
    return { result: await window.__TAVRIN_INTERNALS__.invoke(name, args) };
  } catch (error) {
    return { error: String(error) };
  }
}

(async () => {
  const results = {};
  results.createZone = await settle('cloudkit_request', {
    request: { containerId, operation: 'createZone', zoneName: 'TavrinSync' },
  });
  results.save = await settle('cloudkit_request', {
    request: {
      containerId,
      operation: 'saveRecords',
      records: [
        {
          recordType: 'TavrinSyncEntity',
          zoneName: 'TavrinSync',
          recordName: 'entity-shell',
          fields: { envelope: { type: 'string', value: '{"v":1}' } },
        },
      ],
    },
  });
  results.missingOperation = await settle('cloudkit_request', { request: { containerId } });
  await settle('test_cloudkit_report', { results });
  document.getElementById('status').textContent = 'done';
})();
