// The resource catalogue: its entries, their files and their two stored copies, and the views' models.
export * from './resource';
export { resourceMimeType } from './mimeType';
export { addDocumentReference, linkResource, parseResourceCatalog, resourceCatalogText, resourceUrl } from './resourceCatalog';
export type { ReferencedDocument } from './resourceCatalog';
export { combineResourceCatalogs, emptyDeviceLocations, loadResources, resourceStorageKey, writeResources } from './catalogStore';
export type { ResourceStorage } from './catalogStore';
export {
  CATALOG_FILE_NAME, exportResourceCatalog, openResourceUrl, pickCatalogFile, pickResourceFile, readDriveResourceCatalog,
  readResourceFile, resourcePreview, saveDriveResourceCatalog, uploadResourceToDrive,
} from './resourceFiles';
export { createResourceDrive } from './resourceDrive';
export type { ResourceDrive, ResourceDriveAuthorization, ResourceDriveOptions } from './resourceDrive';
export type { BookAccess } from './bookAccess';
export { appendNewResources, useResources } from './useResources';
export type { NewResource, ResourceMetadata, ResourcesModel } from './useResources';
export { useDocumentReference, useResourceDocuments } from './useResourceDocuments';
export type { DocumentReference, ResourceDocuments } from './useResourceDocuments';
