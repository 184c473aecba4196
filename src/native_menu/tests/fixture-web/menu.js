// Records the menu's window events and lets the harness drive the writing menu through the shell.
const shell = window.__TAVRIN_INTERNALS__;
const actions = [];
let fullscreenEvents = 0;
window.addEventListener('tavrin-writing-menu', (event) => actions.push(event.detail));
window.addEventListener('tavrin-fullscreen', (event) => {
  fullscreenEvents += 1;
  event.preventDefault();  // the page takes over: the shell must not toggle by itself
});

window.enableWritingMenu = async (enabled) => {
  await shell.invoke('set_writing_menu_enabled', { enabled });
  await shell.invoke('test_step', { step: enabled ? 'enabled' : 'disabled' });
};
window.report = () => shell.invoke('test_step', { step: 'report', actions, fullscreenEvents });

shell.invoke('test_step', { step: 'ready' });
