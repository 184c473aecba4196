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
export { useResources } from './useResources';
export type { ResourcesModel } from './useResources';
export {
  CANCELLED, addDocument, addResource, appendResourceCatalog, backupResources, importResources, linkResourceToBook, relinkResource,
  removeResource, restoreResources, updateResource, updateResourceMetadata,
} from './resourceOperations';
export type { NewResource, ResourceEnvironment, ResourceMetadata } from './resourceOperations';
export { useDocumentReference, useResourceDocuments } from './useResourceDocuments';
export type { DocumentReference, ResourceDocument, ResourceDocuments } from './useResourceDocuments';
