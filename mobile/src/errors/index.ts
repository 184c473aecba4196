// How errors reach the writer: one translation of any failure into the text shown.
export { userFacingError } from './userFacingError';
