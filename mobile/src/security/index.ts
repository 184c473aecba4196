export type { AppPasswordRecordState, AppPasswordStore } from './appPassword';
export { APP_PASSWORD_KEY, createAppPasswordStore } from './appPassword';
export { AppPasswordAlreadyConfiguredError, changeAppPassword, removeAppPassword, saveAppPassword, setupAppPassword, unlockApp } from './appPasswordActions';
export { formatWait, useAppPasswordConfigured, useAppPinLength, useAttemptWait } from './appPasswordHooks';
export type { AttemptWait } from './appPasswordHooks';
export {
  APP_LOCK_DELAY_OPTIONS, getAppLockDelayMinutes, getAppLockTiming, setAppLockDelayMinutes, setAppLockTiming,
} from './appLockTiming';
export type { AppLockDelayMinutes, AppLockTiming } from './appLockTiming';
export { AppSecurityProvider, useAppSecurity } from './AppSecurityProvider';
export type { AppSecurityContextValue, AppSecurityStatus } from './AppSecurityProvider';
export { SECURITY_ATTEMPTS_LIMITED, UnlockAttemptsLimitedError } from './attemptLimit';
export { BIOMETRIC_ENABLED_KEY } from './biometricSetting';
export { BiometricProvider, useBiometric } from './BiometricProvider';
export type { BiometricState, BiometricValue, SetBiometricEnabledOptions } from './BiometricProvider';
export { createBiometricUnlockUseCase } from './biometricUnlock';
export type { BiometricPrompt, BiometricUnlockUseCase } from './biometricUnlock';
export { BookPinActions } from './bookPin/BookPinActions';
export { BookPinScreen, BookPrivacyScreen, BookUnlockScreen } from './bookPin/BookPinScreen';
export { useBookPin } from './bookPin/useBookPin';
export type { BookPinActionMode, BookPinState, BookPinStep } from './bookPin/useBookPin';
export { BOOK_PASSWORD_KEY_PREFIX, PROTECTED_BOOKS_KEY, SECURITY_RECORD_INVALID } from './bookPassword';
export type { BookPasswordStore } from './bookPassword';
export {
  changeBookPassword, endBookAccessSessions, getBookProtection, listProtectedBookIds, protectBook, removeBookProtection, unlockProtectedBook,
} from './bookProtection';
export { checkSecurityAccess, SECURITY_CHECK_TIMEOUT } from './checkSecurityAccess';
export { PermissionProvider, usePermissions } from './PermissionProvider';
export type { PermissionStatus, PermissionsValue } from './PermissionProvider';
export { validatePassword } from './passwordRule';
export { BookPinModal } from './pin/BookPinModal';
export type { BookPinModalProps } from './pin/BookPinModal';
export { PinDots } from './pin/PinDots';
export { PinKeypad } from './pin/PinKeypad';
export { PinLengthSelector } from './pin/PinLengthSelector';
export { AppLockSettingsContent } from './settings/AppLockSettingsContent';
export type { AppLockSettingsContentProps, AppLockSettingsStep } from './settings/AppLockSettingsContent';
export { AppPasswordActionModal, useAppPasswordAction } from './settings/AppPasswordActionModal';
export type { AppPasswordAction, AppPasswordActionStage } from './settings/AppPasswordActionModal';
export { useAppLockSettings } from './settings/useAppLockSettings';
export { AppPasswordSetupModal, useAppPasswordSetup } from './screens/AppPasswordSetupModal';
export { AppPasswordSetupScreen } from './screens/AppPasswordSetupScreen';
export { AppSecurityGate } from './screens/AppSecurityGate';
export { AppUnlockScreen } from './screens/AppUnlockScreen';
export { ResetPasswordScreen } from './screens/ResetPasswordScreen';
export { safeReturnPath, useReturnTo } from './screens/returnTo';
export { SecurityCheckFailure } from './screens/SecurityCheckFailure';
export { PasswordSetupRouteGate, PasswordUnlockRouteGate } from './screens/securityRouteGates';
export { appPassword, biometricSetting, bookPassword } from './stores';
export {
  biometricAuthenticator, biometricFailureKey, canAttemptBiometricAuthentication,
} from './touchId';
export type { BiometricAuthenticationResult, BiometricAvailability } from './touchId';
