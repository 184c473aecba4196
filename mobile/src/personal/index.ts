// The personal page: profile, display and data settings, the application language and the legal links.
export {
  APP_LANGUAGE_KEY, appLanguageChoices, applyAppLanguage, initializeDeviceLanguage, languageNames, readAppLanguage, resolveAppLanguage,
  setAppLanguage,
} from './appLanguage';
export type { AppLanguage } from './appLanguage';
export { legalDocumentUrl, openLegalDocument } from './legalLinks';
export type { LegalDocument } from './legalLinks';
export { MyScreen, MyView } from './MyScreen';
export { MySettings } from './MySettings';
export { MySheet } from './MySheet';
export { MyProfileCard } from './MyProfileCard';
export {
  changeProfilePhoto, cutToCodePoints, loadMyProfile, PROFILE_NAME_KEY, PROFILE_NAME_MAX, PROFILE_PHOTO_KEY, PROFILE_PHOTO_SIDE,
  ProfileError, profilePhotoDataUrl, saveProfileName, saveRecentDays, saveRecentDaysAccountSync,
} from './profile';
export type { MyProfile } from './profile';
export { useLibraryBackups } from './useLibraryBackups';
export { useMy } from './useMy';
export type { MyModel } from './useMy';
