// An application page shown in a pop-up: retitles itself and reports back through a command.
const title = new URLSearchParams(location.search).get('title') || 'Untitled';
document.title = title;
window.__TAVRIN_INTERNALS__.invoke('test_step', { step: 'popup', title });
