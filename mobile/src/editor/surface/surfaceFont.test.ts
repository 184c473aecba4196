import { describe, expect, it } from 'vitest';
import { acceptedSurfaceFont } from './surfaceFont';

describe('surface font', () => {
  it.each([
    { family: 'Inter_400Regular', uri: 'data:font/ttf;base64,AAEAAA==', accepted: true },
    { family: 'RIDI-Batang2', uri: 'data:font/ttf;base64,', accepted: true },
    { family: 'Inter Regular', uri: 'data:font/ttf;base64,AAEAAA==', accepted: false },
    { family: 'x;}body{color:red', uri: 'data:font/ttf;base64,AAEAAA==', accepted: false },
    { family: '', uri: 'data:font/ttf;base64,AAEAAA==', accepted: false },
    { family: 'Inter', uri: 'https://example.com/inter.ttf', accepted: false },
    { family: 'Inter', uri: 'data:font/woff2;base64,AAEAAA==', accepted: false },
  ])('$family from $uri: $accepted', ({ family, uri, accepted }) => {
    expect(acceptedSurfaceFont({ family, uri })).toBe(accepted);
  });

  it('accepts nothing when no font is given', () => {
    expect(acceptedSurfaceFont(undefined)).toBe(false);
  });
});
