import type { TypographyFont } from './typography';

/** One downloadable font file. */
export interface FontCatalogEntry {
  /** The typography value the file belongs to. */
  font: TypographyFont;
  /** The family name the file is registered under. */
  alias: string;
  file: string;
  /** Size in bytes. */
  size: number;
  /** SHA-256 of the file, lower-case hex. */
  sha256: string;
  /** Backend address "/api/v1/fonts/<sha256>.<extension>". */
  address: string;
}

const entry = (font: TypographyFont, alias: string, file: string, size: number, sha256: string): FontCatalogEntry => ({
  font, alias, file, size, sha256, address: `/api/v1/fonts/${sha256}.${file.split('.').pop()}`,
});

/**
 * The files the backend serves (mobile/fonts/). Only Inter is the named family itself; the Korean
 * families are stood in for by the closest openly licensed ones under the same aliases.
 */
export const fontCatalog: readonly FontCatalogEntry[] = [
  entry('inter', 'Inter_400Regular', 'Inter-Regular.otf', 258_992, 'a7e791e8f5a0fb02b65663f7fca73e1d1ca9543f772ad480cbd76f4e3fe3f8cc'),
  entry('inter', 'Inter_700Bold', 'Inter-Bold.otf', 271_436, '1e9dfd6a6e33ac63a8fe3b4ed7ae0df9eac2d0b25e444e8e7daef4ac77943fc1'),
  entry('noto', 'NotoSansKR_400Regular', 'NanumGothic.ttf', 4_691_820, '48a28e97b34fc8e5b157657633670cd1b7de126cfc414da65ce9c3d5bc8be733'),
  entry('pretendard', 'Pretendard_Regular', 'NanumBarunGothic.ttf', 4_186_060, '9b872773134e2e4d8c0b17021266786576db06c843ede0d0b523b214a450756c'),
  entry('pretendard', 'Pretendard_Bold', 'NanumBarunGothicBold.ttf', 4_415_956, '39bba4cd9bd2986143825c8654abbb62443914ab33b346c0c929a916f5d98bf2'),
  entry('scdream', 'SCDream_Regular', 'NanumSquare_acR.ttf', 646_720, 'a8c3aa53d5dbab550e7784281801f71f7af54619ca8d33a6e5e7d34d4f06d7e2'),
  entry('scdream', 'SCDream_Bold', 'NanumSquare_acB.ttf', 640_036, '1a266ecb0450fcdd0c7659090b8be784a2029a2f78a4a9501de3394ee284864d'),
  entry('suite', 'SUITE_Regular', 'NanumSquareRoundR.ttf', 1_063_276, '52862fdf05b55ba886ca21998222d9598ef84c975e68046b9a8d8f1af09228a0'),
  entry('suite', 'SUITE_Bold', 'NanumSquareRoundB.ttf', 1_030_948, '61fd37816a1ee1a9336876742392d80bdafd340e5124a088aeda20446e2e15de'),
  entry('ridi', 'RIDIBatang', 'NanumMyeongjo.ttf', 3_839_464, 'a21faae83d2d16d11c639f04f25fbe410eda905969ad75eff50d63ca31569f25'),
];
