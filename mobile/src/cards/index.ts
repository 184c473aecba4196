// The card views of cast and world documents: card lists, the card collection and the relationship map.
export { CastDocumentView, type CastDocumentViewProps } from './CastDocumentView';
export { WorldDocumentView, type WorldDocumentViewProps } from './WorldDocumentView';
export { useCastHistory, type CastHistory } from './useCastHistory';
export { CardList, type CardEdit } from './CardList';
export { CardCollection } from './CardCollection';
export { CardHighlight } from './CardHighlight';
export { CastAvatar } from './CastAvatar';
export { CastGraph } from './CastGraph';
export { CastRelationSheet, type CastRelationDraft } from './CastRelationSheet';
export { castCardConfig, worldCardConfig, type CardConfig } from './cardConfig';
export { filterCards, type CardSort } from './filterCards';
export { castColor, roleColor } from './castColors';
export { castDrawing, castPoster, escapeXml } from './castDrawing';
export * from './castGeometry';
export { pickPhoto, usePhotoAttachment } from './photos';
export { TaskGate } from './taskGate';
export { rasterizeSvg } from './rasterizeSvg';
export { useCastView } from './useCastView';
