// Runs once before the real-program tests: what an earlier run left in their output folder goes,
// so every folder there belongs to this run.

import { rmSync } from 'node:fs';

import { paths } from './program';

export default function freshOutput(): void {
  rmSync(paths.output, { recursive: true, force: true });
}
