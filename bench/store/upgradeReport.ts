import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { DatabaseConnection } from '../../mobile/src/database/databaseHandle';
import { type NodeConnection, openNodeConnection } from '../../mobile/src/database/nodeConnection';
import { createSingleWindowDatabase } from '../../mobile/src/database/singleWindowDatabase';
import { type UpgradeTimings, upgradeWorkload, writeVersion6Library } from './upgrade';

// The upgrade's figures: the same version-6 library upgraded and loaded through the same code over native SQLite
// in this process is the baseline for the figures the shell's owner run brought back.

async function nativeUpgrade(): Promise<UpgradeTimings> {
  const directory = mkdtempSync(join(tmpdir(), 'tavrin-bench-upgrade-'));
  const file = join(directory, 'tavrin.db');
  try {
    const writer = openNodeConnection(file);
    await writeVersion6Library(writer);
    writer.close();
    return await upgradeWorkload({
      open: async () => openNodeConnection(file),
      prepares: false,
      handleOf: createSingleWindowDatabase,
      close: async (connection: DatabaseConnection) => (connection as NodeConnection).close(),
    });
  } finally {
    rmSync(directory, { recursive: true, force: true });
  }
}

/** Runs the native baseline and prints it with every configuration whose timings carry `upgrade`. */
export async function reportUpgrade(measured: Record<string, object>): Promise<void> {
  const baseline = await nativeUpgrade();
  console.log(`\nupgrade: a version-6 library of 3,000 documents (5.4 million characters) upgraded to the current version, then its first load`);
  console.log(['configuration'.padEnd(26), 'upgrade'.padStart(22), 'first load'.padStart(22), 'upgrade and load'.padStart(22), '  every document intact'].join(''));
  const row = (name: string, timings: UpgradeTimings) => {
    const cell = (value: number, base: number) => `${value.toFixed(0)} ms${timings === baseline ? '' : ` (${(value / base).toFixed(1)}x)`}`.padStart(22);
    console.log([name.padEnd(26), cell(timings.upgrade, baseline.upgrade), cell(timings.firstLoad, baseline.firstLoad),
      cell(timings.upgrade + timings.firstLoad, baseline.upgrade + baseline.firstLoad), `  ${timings.intact ? 'yes' : 'NO'}`].join(''));
  };
  row('native SQLite', baseline);
  for (const [name, timings] of Object.entries(measured)) {
    if ('upgrade' in timings) row(name, timings.upgrade as UpgradeTimings);
  }
  console.log('target: upgrade and first load within 10x of native SQLite');
}
