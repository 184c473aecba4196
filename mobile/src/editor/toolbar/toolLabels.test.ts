import { beforeAll, describe, expect, it } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { supportedLocales } from '@/i18n/locales';
import { proseToolLabels, proseV2Tools, toolLabel } from './toolLabels';

beforeAll(() => baseI18nInitialization);

describe('proseToolLabels', () => {
  it.each([
    ['CellCenter', 'Table · Align center'],
    ['RowAfter', 'Add row ↓'],
    ['ColumnBefore', 'Add column ←'],
    ['DeleteTable', 'Delete (Table)'],
    ['DeleteRow', 'Delete (Row)'],
    ['Paragraph', 'Document text'],
    ['Failed', 'Could not complete the action. Please try again.'],
    ['More', 'More tools'],
    ['Dictation', 'Dictation (English)'],
  ])('English %s reads %j', (name, text) => {
    const t = i18n.getFixedT('en');
    const labels = proseToolLabels((key) => (key === 'editor.dictation.start' ? t(key, { locale: 'English' }) : t(key)));
    expect(labels[name]).toBe(text);
  });

  it('keeps the English text where the catalogue lacks a key, and leaves out labels without one', () => {
    const labels = proseToolLabels((key) => (key === 'editor.table.align.center' ? key : `«${key}»`));
    expect(labels.CellCenter).toBe(proseV2Tools.CellCenter);
    expect(labels.CellLeft).toBe('«editor.actions.table» · «editor.table.align.left»');
    const bare = proseToolLabels((key) => key);
    expect(bare.outline).toBeUndefined();
    expect(bare.Apply).toBe('Apply');
    expect(toolLabel(undefined, 'Next')).toBe('Find next');
    expect(toolLabel({}, 'outline')).toBe('outline');
  });

  it.each(supportedLocales.filter((locale) => locale !== 'en'))('%s has its own text for every tool the panel shows', (locale) => {
    const t = i18n.getFixedT(locale);
    const english = proseToolLabels(i18n.getFixedT('en'));
    const labels = proseToolLabels((key) => (i18n.exists(key, { lng: locale, fallbackLng: false }) ? t(key) : key));
    const shown = ['More', 'Quote', 'Task', 'Indent', 'Outdent', 'Merge', 'Split', 'Header', 'Bookmark', 'Clear', 'Find', 'Apply', 'Cancel', 'Value', 'Replace', 'ReplaceAll', 'InternalBlock', 'Width', 'Alt', 'Caption'];
    expect(shown.filter((name) => labels[name] === english[name])).toEqual([]);
  });
});
