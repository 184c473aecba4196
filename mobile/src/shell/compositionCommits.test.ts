// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { refuseRepeatedCompositionCommits } from './compositionCommits';

type Step = ['start'] | ['end', string] | ['input', string, string];
type Field = 'text box' | 'editable element';

// Plays events as the web view fires them and gives the field's text: an insertion not refused puts its
// text at the caret, then fires its input event (preedit steps change nothing here). `honoured` says
// whether the view keeps from inserting what a listener refused (WebKit does not, for a composition's text).
function play(steps: readonly Step[], field: Field, honoured: boolean): string {
  const box = document.createElement(field === 'text box' ? 'input' : 'div');
  if (box instanceof HTMLDivElement) {
    box.contentEditable = 'true';
    box.append(document.createTextNode(''));
  }
  document.body.append(box);
  const textNode = box.firstChild as Text | null;
  const insert = (text: string) => {
    if (box instanceof HTMLInputElement) {
      const at = box.selectionStart ?? box.value.length;
      box.value = box.value.slice(0, at) + text + box.value.slice(at);
      box.setSelectionRange(at + text.length, at + text.length);
    } else if (textNode) {
      const selection = document.getSelection();
      const at = selection?.focusNode === textNode ? selection.focusOffset : textNode.length;
      textNode.insertData(at, text);
      selection?.collapse(textNode, at + text.length);
    }
  };
  for (const step of steps) {
    if (step[0] === 'start') box.dispatchEvent(composition('compositionstart', ''));
    else if (step[0] === 'end') box.dispatchEvent(composition('compositionend', step[1]));
    else {
      const [, inputType, data] = step;
      const refused = !box.dispatchEvent(new InputEvent('beforeinput', { bubbles: true, cancelable: true, inputType, data }));
      if ((refused && (honoured || inputType !== 'insertFromComposition')) || inputType === 'insertCompositionText' || inputType === 'deleteCompositionText') continue;
      insert(data);
      box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType, data }));
    }
  }
  return box instanceof HTMLInputElement ? box.value : box.textContent ?? '';
}

// A composition event with its text (the test's document gives composition events none).
function composition(type: string, data: string): Event {
  return Object.defineProperty(new Event(type, { bubbles: true }), 'data', { value: data });
}

const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  document.body.replaceChildren();
});

// One syllable as the view confirms it on a key: the preedit removed, the composition ended, its text inserted.
const syllable = (text: string): Step[] => [
  ['start'], ['input', 'insertCompositionText', text], ['input', 'deleteCompositionText', ''], ['end', ''],
  ['input', 'insertFromComposition', text], ['end', text],
];

const cases: [string, Step[], string][] = [
  ['syllables committed by keys', [...syllable('안'), ...syllable('녕')], '안녕'],
  ['the same syllable composed twice', [...syllable('녕'), ...syllable('녕')], '녕녕'],
  // The order WebKit and ibus give as the window loses focus mid-syllable.
  ['a syllable the view confirms as the window loses focus, then the input method commits again', [
    ...syllable('안'), ['start'], ['input', 'insertCompositionText', '녕'], ['input', 'deleteCompositionText', ''],
    ['input', 'insertFromComposition', '녕'], ['end', '녕'], ['input', 'insertFromComposition', '녕'], ['end', '녕'],
  ], '안녕'],
  // ibus's Hangul engine composes both syllables in one composition, committing the first as the second begins.
  ['two syllables of one composition, the window left mid-second', [
    ['start'], ['input', 'insertCompositionText', '안'], ['input', 'deleteCompositionText', ''], ['input', 'insertFromComposition', '안'],
    ['input', 'insertCompositionText', '녕'], ['input', 'deleteCompositionText', ''], ['input', 'insertFromComposition', '녕'], ['end', '녕'],
    ['input', 'insertFromComposition', '녕'], ['end', '녕'],
  ], '안녕'],
  // The order as the window closes: the syllable taken out, the composition ended empty, then ibus's commit.
  ['a syllable taken out as the window closes, then committed by the input method', [
    ...syllable('안'), ['start'], ['input', 'insertCompositionText', '녕'], ['input', 'deleteCompositionText', ''], ['end', ''],
    ['input', 'insertFromComposition', '녕'], ['end', '녕'],
  ], '안녕'],
  ['other text typed between two compositions', [...syllable('안'), ['input', 'insertText', ' '], ...syllable('안')], '안 안'],
  ['a commit with no composition begun', [['input', 'insertFromComposition', '。']], '。'],
  ['a syllable, a space typed, then the same text committed with no composition begun', [
    ...syllable('안'), ['input', 'insertText', ' '], ['input', 'insertFromComposition', '안'],
  ], '안 안'],
];

describe('refuseRepeatedCompositionCommits', () => {
  for (const field of ['text box', 'editable element'] as const) {
    for (const honoured of [false, true]) {
      it.each(cases)(`%s (${field === 'text box' ? 'a text box' : 'an editable element'}, refusals ${honoured ? '' : 'not '}honoured)`, (_what, steps, text) => {
        stops.push(refuseRepeatedCompositionCommits(document));
        expect(play(steps, field, honoured)).toBe(text);
      });
    }
  }

  it('leaves every insertion alone once stopped', () => {
    refuseRepeatedCompositionCommits(document)();
    expect(play([['start'], ['input', 'insertFromComposition', '녕'], ['end', '녕'], ['input', 'insertFromComposition', '녕']], 'text box', false)).toBe('녕녕');
  });
});
