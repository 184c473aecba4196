// Manuscript versions: the comparison of two texts, names and metadata, and the archive with its comparison view.
export {
  COMPARISON_TABLE_LIMIT, alignManuscriptChanges, changeParagraphs, compareManuscripts, comparisonItems, manuscriptComparisonText,
  type AlignedRow, type ManuscriptChange,
} from './comparison';
export { comparisonRows, currentSide, orderSides, versionSide, type ComparisonSide } from './comparisonSides';
export { manuscriptMetadata, manuscriptName, type MetadataSource, type Translate } from './names';
export { useManuscriptArchiveActions, useManuscriptRestoration, type ArchiveDialog, type ArchiveHandlers } from './archiveActions';
export { useManuscriptVersions, type ManuscriptVersions } from './useManuscriptVersions';
export { ManuscriptArchive, type ManuscriptArchiveProps } from './ManuscriptArchive';
export { ManuscriptReference, type ManuscriptReferenceProps } from './ManuscriptReference';
export { useReadingManuscript } from './useReadingManuscript';
