import { exportResourceCatalog, pickCatalogFile, pickResourceFile, readResourceFile, resourcePreview } from '@/resources/catalog';

// A bare page over the resource catalogue's files, with the browser's own file chooser and database.
const harness = {
  pickResourceFile,
  pickCatalogFile: async () => {
    const bytes = await pickCatalogFile();
    return bytes === undefined ? undefined : new TextDecoder().decode(bytes);
  },
  readText: async (location: string) => new TextDecoder().decode(await readResourceFile(location)),
  readSize: async (location: string) => (await readResourceFile(location)).length,
  previewText: async (location: string, mimeType: string) => {
    const address = await resourcePreview(location, mimeType);
    try {
      const response = await fetch(address);
      return { type: response.headers.get('content-type'), text: await response.text() };
    } finally {
      URL.revokeObjectURL(address);
    }
  },
  exportResourceCatalog,
};

Object.assign(window, { tavrinResourceFiles: harness });
document.body.dataset.ready = 'true';

export type TavrinResourceFilesHarness = typeof harness;
