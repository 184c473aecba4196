// Typing reaches the page as a writer's typing does: WebDriver's keys for letters of any script,
// Enter and shortcuts, and the page's own input events for emoji, which WebDriver's keys drop.

import { By, Key, elementText, expect, pressKeys, test, typeInto } from './tavrin';

test('text typed into an editable area arrives as keys and input events, emoji included', async ({ tavrin }) => {
  const { driver } = tavrin;
  // An editable area of its own on top of the screen, recording the input events it gets.
  await driver.executeScript(`const area = document.createElement('div');
    area.id = 'typing-area'; area.contentEditable = 'true';
    area.style.cssText = 'position:fixed;left:20px;top:20px;width:600px;min-height:120px;z-index:2147483647;background:#fff;color:#000;white-space:pre-wrap';
    window.typed = [];
    area.addEventListener('keydown', (event) => window.typed.push('key ' + event.key));
    area.addEventListener('input', (event) => window.typed.push(event.inputType + ' ' + (event.data ?? '')));
    document.body.append(area);`);
  const area = await driver.findElement(By.id('typing-area'));

  await typeInto(driver, area, 'Hello 한글 café 🙂👍🏽\nSecond line');
  expect(await elementText(driver, area)).toBe('Hello 한글 café 🙂👍🏽\nSecond line');
  const typed = await driver.executeScript<string[]>('return window.typed;');
  expect(typed).toContain('key H');
  expect(typed).toContain('key 한');
  expect(typed).toContain('key Enter');
  expect(typed).toContain('insertText 🙂👍🏽');

  // Select all and type over it: the shortcut works as on a keyboard.
  await pressKeys(driver, Key.CONTROL, 'a');
  await area.sendKeys('Fresh');
  expect(await elementText(driver, area)).toBe('Fresh');
});
