// The content store as the editors reach it: one provider the application fills with its own store.
export { EditorContentProvider, useEditorContent, useOptionalEditorContent, type EditorContentStore } from './editorContent';
