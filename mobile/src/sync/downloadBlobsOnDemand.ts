import { mapConcurrently } from './mapConcurrently';
import type { AttachmentBlob, BlobProvider } from './providerContract';

/**
 * Downloads the bytes of the distinct hashes that `isPresent` reports missing, at most `concurrency` at a
 * time, and hands each blob the provider has to `sink`; answers how many were stored. A hash the cloud
 * lacks is skipped; the first failure fails the whole download.
 */
export async function downloadBlobsOnDemand(
  hashes: readonly string[],
  isPresent: (contentHash: string) => Promise<boolean>,
  sink: { applyRemoteBlob(blob: AttachmentBlob): Promise<void> },
  provider: Pick<BlobProvider, 'pullBlob'>,
  concurrency = 3,
): Promise<number> {
  if (!Number.isInteger(concurrency) || concurrency < 1) throw new Error('Blob download concurrency must be a positive integer');
  const missing: string[] = [];
  for (const hash of new Set(hashes)) {
    if (!(await isPresent(hash))) missing.push(hash);
  }
  let stored = 0;
  await mapConcurrently(missing, concurrency, async (hash) => {
    const blob = await provider.pullBlob(hash);
    if (blob === undefined) return;
    await sink.applyRemoteBlob(blob);
    stored += 1;
  });
  return stored;
}
