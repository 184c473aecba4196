// The Drive API stand-in of the real-program tests. The test build's web bundle sends Drive requests to
// DRIVE_API_URL (scripts/test builds it so); the backend's proxy routes that port to a stand-in of this
// test, which serves HTTPS with the backend's certificate and asks the backend whose a token is.

import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { startDriveStandIn } from '../../mobile/src/testing/driveStandIn';
import type { World } from './program';

/** The Drive address the test build was made with; scripts/test sets the same. */
export const DRIVE_API_URL = 'https://127.0.0.1:3001';

export const GOOGLE_SUBJECT = 'writer-google';

export interface Drive {
  /** What every Drive file of the accounts the program used holds, as text. */
  contents(): string[];
  /** Lets every access token the programs have used so far expire now (as an hour passing would);
   * gives how many there were. */
  expireTokens(): Promise<number>;
}

export async function startDrive(world: World): Promise<Drive> {
  const backend = await world.backend();
  const folder = dirname(backend.certificate);
  const accounts = new Set<string>();
  const tokens = new Set<string>();
  const drive = await startDriveStandIn({
    tls: { key: readFileSync(join(folder, 'server.key')), cert: readFileSync(backend.certificate) },
    checkToken: async (accessToken) => {
      const answer = await backend.call('POST', '/test/v1/oauth/google/access', { accessToken });
      if (answer.status !== 200) return undefined;
      const accountId = (answer.body as { data: { accountId: string } }).data.accountId;
      accounts.add(accountId);
      tokens.add(accessToken);
      return accountId;
    },
  });
  world.cleanup.add(() => drive.stop());
  const port = Number(new URL(drive.origin).port);
  // The fixed address, and the stand-in's own (the upload addresses it hands out name it).
  backend.route(Number(new URL(DRIVE_API_URL).port), port);
  backend.route(port, port);
  world.log.note(`Drive stand-in at ${drive.origin} for ${DRIVE_API_URL}`);
  return {
    contents: () => [...accounts].flatMap((account) => drive.files(account).map((file) => file.content.toString('utf8'))),
    async expireTokens() {
      const used = [...tokens];
      tokens.clear();
      for (const accessToken of used) await backend.call('POST', '/test/v1/oauth/google/expire', { accessToken });
      return used.length;
    },
  };
}
