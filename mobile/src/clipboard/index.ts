// The system clipboard.
export { ClipboardUnavailableError, copyText, readClipboardText } from './copyText';
