export * from './base64url';
export * from './snapshotFormat';
export * from './publicationApi';
export * from './PublicationController';
export { buildPublication, documentPreviewLinks, speakingCharacters } from './buildPublication';
export { sharePublicUrl, type ShareOutcome } from './sharePublicUrl';
export { usePublications, usePublicationController, type PublicationsModel } from './usePublications';
export { PublicationCoordinator } from './PublicationCoordinator';
