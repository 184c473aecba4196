export * from './base64url';
export * from './snapshotFormat';
export * from './publicationApi';
export * from './PublicationController';
export { buildPublication, speakingCharacters } from './buildPublication';
export { createPublicationLinkPreview, publicationLinkPreview, publicPreviewOf } from './publicationLinkPreview';
export { sharePublicUrl, type ShareOutcome } from './sharePublicUrl';
export { usePublications, usePublicationController, type PublicationsModel } from './usePublications';
export { PublicationCoordinator } from './PublicationCoordinator';
