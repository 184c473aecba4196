// The fixed two-device cases the random worlds once found, over the in-memory cloud.
import { describe, it } from 'vitest';
import { ownChangeComingBack, trashedTwiceIsOne, writeAfterAMoveElsewhere } from './fixtures/convergenceScenarios';
import { MemoryCloud, type MemoryCloudProvider } from './fixtures/memoryCloud';
import { useSyncDevices } from './fixtures/syncDevice';

const open = useSyncDevices();

describe('two devices over the in-memory cloud', () => {
  const connected = () => {
    const cloud = new MemoryCloud();
    return (name: string) => open(name, cloud);
  };

  it('keep writing after one moved a document between books', () => writeAfterAMoveElsewhere(connected()));

  it('recognise their own change coming back under the other\'s', () =>
    ownChangeComingBack(connected(), (device) => {
      (device.provider as MemoryCloudProvider).after('push', () => {
        throw new Error('The network connection was lost');
      });
    }));

  it('keep one document trashed on both, and a purge purged', () => trashedTwiceIsOne(connected()));
});
