import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { emojiFontAsset, fallbackFontAsset } from './pdfFonts.mjs';

const src = fileURLToPath(new URL('./src', import.meta.url));
const app = fileURLToPath(new URL('./app', import.meta.url));

// The web build becomes the shell's embedded asset table, so it goes where the shell looks for it.
export default defineConfig({
  envPrefix: 'EXPO_PUBLIC_',
  plugins: [emojiFontAsset(), fallbackFontAsset()],
  resolve: { alias: { '@': src, '@app': app } },
  server: { port: 8081, strictPort: true },
  build: { outDir: 'dist-web', emptyOutDir: true, target: 'es2022' },
  worker: { format: 'es' },
  test: {
    include: ['src/**/*.test.{ts,tsx}', 'app/**/*.test.{ts,tsx}'],
    environment: 'node',
    passWithNoTests: true,
  },
});
