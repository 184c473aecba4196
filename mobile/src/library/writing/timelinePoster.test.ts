// @vitest-environment happy-dom
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { newTimelineEvent } from '@/formats';
import { escapeXml, posterScale, timelinePosters, wrapPosterText } from './timelinePoster';

const labels = { title: 'Salt <years> & "tides"', summary: '3 events', footer: 'March 1, 2026', noAct: 'No section', untitled: 'Untitled', noTime: 'No time' };
const event = (more: object) => ({ ...newTimelineEvent(), time: '1931', title: 'A', ...more });
const heights = (pages: string[]) => pages.map((page) => Number(/height="(\d+)"/.exec(page)?.[1]));

describe('timeline poster', () => {
  it('escapes every text it draws, so a writer\'s markup stays text and the picture stays well-formed', () => {
    const [page] = timelinePosters([event({ title: '<script>alert(1)</script>', cast: 'Tom & Jerry', act: '</text><image href="x"/>' })], labels);
    const parsed = new DOMParser().parseFromString(page, 'image/svg+xml');
    expect(parsed.querySelector('parsererror')).toBeNull();
    expect(parsed.querySelectorAll('script, image')).toHaveLength(0);
    const texts = [...parsed.querySelectorAll('text')].map((node) => node.textContent);
    expect(texts).toContain('<script>alert(1)</script>');
    expect(texts).toContain('Tom & Jerry');
    expect(texts).toContain('Salt <years> & "tides"');
  });

  it('starts a new page before a card would pass the page limit', () => {
    const long = Array.from({ length: 60 }, (_, index) => event({ title: `Event ${index}`, description: 'line\n'.repeat(10) }));
    const pages = timelinePosters(long, labels);
    expect(pages.length).toBeGreaterThan(1);
    for (const height of heights(pages)) expect(height).toBeLessThanOrEqual(4_800);
  });

  it('continues a description of more than 70 lines in a further card', () => {
    const [page] = timelinePosters([event({ description: Array.from({ length: 75 }, (_, n) => `row ${n}`).join('\n') })], labels);
    expect(page.match(/stroke-dasharray/g)).toHaveLength(2);
  });

  it.each([
    { height: 1_000, scale: 2 },
    { height: 4_700, scale: 8_192 / 4_700 },
  ])('rasterises a page $height px high at scale $scale', ({ height, scale }) => {
    expect(posterScale(height)).toBeCloseTo(scale, 6);
  });

  it('wraps text into lines within the width, losing no character but the spaces it breaks at', () => {
    fc.assert(fc.property(fc.string({ maxLength: 200 }).filter((text) => !text.includes('\n')), fc.integer({ min: 5, max: 45 }), (text, units) => {
      const lines = wrapPosterText(text, units);
      for (const line of lines) {
        const width = [...line].reduce((sum, char) => sum + ((char.codePointAt(0) ?? 0) < 256 ? 0.55 : 1), 0);
        expect(width <= units || [...line].length === 1).toBe(true);
      }
      expect(lines.join('').replace(/ /g, '')).toBe(text.replace(/ /g, ''));
    }));
  });

  it('escapes the five XML characters', () => {
    expect(escapeXml(`<a href="x">'&'</a>`)).toBe('&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;');
  });
});
