// The resources panel: the page, the editor's compact panel and the book page's section.
export { ResourcesScreen } from './ResourcesScreen';
export { ResourceLibrary, type ResourceLibraryProps, type ResourcePanelPosition } from './ResourceLibrary';
export { BookConnectedResources, renderBookConnectedResources } from './BookConnectedResources';
export { ResourceViewer } from './ResourceViewer';
export { DocumentReferenceViewer } from './DocumentReferenceViewer';
export { DocumentReferenceBody } from './DocumentReferenceBody';
export { ResourceMetadata } from './ResourceMetadata';
export { ResourceList } from './ResourceList';
export { useResourceForm } from './useResourceForm';
export { useResourceMetadata } from './useResourceMetadata';
export { useResourcePreview } from './useResourcePreview';
export { EditorResourcesPanel, useEditorResources } from './EditorResourcesPanel';
