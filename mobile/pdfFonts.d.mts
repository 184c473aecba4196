import type { Plugin } from 'vite';

export declare const EMOJI_FONT_FILE: string;
export declare const EMOJI_FONT_ASSET: string;
export declare const FALLBACK_FONT_FILE: string;
export declare const FALLBACK_FONT_ASSET: string;
export declare function emojiFontAsset(): Plugin;
export declare function fallbackFontAsset(): Plugin;
