// The book's characters in the editor: the popover that inserts speaker tokens, the composer, portraits and their crop.
export {
  CharacterError, characterErrorCode, deleteBookCharacter, saveBookCharacter, validateCharacterDraft,
  type CharacterDraftInput, type CharacterErrorCode, type CharacterStore,
} from './characterDraft';
export { cropSelection, updateCropSelection, type CropCorner, type CropSquare } from './cropGeometry';
export { PORTRAIT_SIDE, cropCharacterImage, pickAndPrepareCharacterImage, type PreparedPortrait } from './characterImages';
export { useCharacterComposer, type CharacterComposer, type CharacterEditing, type CharacterImageOperations } from './useCharacterComposer';
export { CharacterCropEditor } from './CharacterCropEditor';
export { CharacterPopover } from './CharacterPopover';
