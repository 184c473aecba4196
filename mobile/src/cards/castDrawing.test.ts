// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { parseCast } from '@/formats';
import { theme } from '@/theme/colors';
import { castDrawing, castPoster, escapeXml } from './castDrawing';
import { DEFAULT_CAST_CAMERA } from './castGeometry';

const PHOTO = 'data:image/png;base64,QUJD';
const cast = parseCast(`<!--tavrin:cast-->

## Ann & <Bo>
<!-- tavrin:cast:id a -->
- 관계: Cy — "rival" </text><script>
- 사진: ${PHOTO}

## Cy
<!-- tavrin:cast:id c -->
- 관계: Ann & <Bo> — Family
- 관계스타일: Ann%20%26%20%3CBo%3E|brand|dotted|none

##   
<!-- tavrin:cast:id blank -->
`)!;

const options = { width: 800, height: 600, camera: DEFAULT_CAST_CAMERA, photos: false, addRelationLabel: '＋ Relationship' };

describe('cast drawing', () => {
  it('escapes every text it writes, so names and labels cannot break out of the SVG', () => {
    const svg = castDrawing(cast.cards, theme.light, options);
    expect(svg).toContain('>Ann &#38; &#60;Bo&#62;<');
    expect(svg).toContain('&#34;rival&#34; &#60;/text&#62;&#60;script&#62;');
    expect(svg).not.toContain('<script');
    expect(new DOMParser().parseFromString(svg, 'image/svg+xml').querySelector('parsererror')).toBeNull();
    expect(escapeXml(`a&b<c>"d'`)).toBe('a&#38;b&#60;c&#62;&#34;d&#39;');
  });

  it('draws only named cards, stored styles over presets, and photos only into the poster', () => {
    const svg = castDrawing(cast.cards, theme.light, options);
    expect(svg.match(/font-weight="600"[^>]*>[^<]+<\/text>/g)?.length).toBe(4); // two initials, two names
    expect(svg).toContain('stroke-dasharray="1 5"');
    expect(svg).not.toContain('<image');
    const poster = castPoster(cast.cards, theme.light, 'A title that runs on far longer than forty-two characters', '2 characters', '1 March 2026');
    expect(poster).toMatch(/^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" width="960" height="940"/);
    expect(poster).toContain(`<image href="${PHOTO}"`);
    expect(poster).toContain('>A title that runs on far longer than forty<');
    expect(poster).toContain('<g transform="translate(40 150) scale(1.1)">');
    expect(new DOMParser().parseFromString(poster, 'image/svg+xml').querySelector('parsererror')).toBeNull();
  });

  it('dims what the selection and the filter leave out', () => {
    const selected = castDrawing(cast.cards, theme.light, { ...options, selected: 'a', matched: new Set(['a']) });
    // Cy is neither matched nor selected; the edge between them is hidden by the filter.
    expect(selected.match(/<g opacity="0.2">/g)?.length).toBe(1);
    expect(selected).toContain('stroke-opacity="0.12"');
  });
});
