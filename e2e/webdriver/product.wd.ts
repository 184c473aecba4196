// The product build never lets WebDriver drive it: it does not even call WebKit's switch for
// automation, and started with `--automation` it runs as always while no session comes up.

import { expect, launch, paths, run, test, windowTitled, withTimeout } from './tavrin';

// WebKit's switch that lets an automation session drive a program; without it none can.
const automationSwitch = 'webkit_web_context_set_automation_allowed';

test('the product build refuses automation, with or without the argument', async ({ world }) => {
  const imports = async (program: string) => run('nm', ['--dynamic', '--undefined-only', program]);
  expect(await imports(paths.testProgram)).toContain(automationSwitch);
  expect(await imports(paths.productProgram)).not.toContain(automationSwitch);

  const session = launch(world, { program: paths.productProgram, args: ['--automation'], sessionTimeoutMs: 60_000 });
  session.catch(() => undefined);
  // The program starts and shows its main window to a person as always...
  await windowTitled(await world.desktop(), 'Tavrin', 60_000);
  // ...and WebKitWebDriver, which waits for a program that allows automation, gets no session.
  await expect(withTimeout(session, 15_000, 'no session')).rejects.toThrow('no session');
});
