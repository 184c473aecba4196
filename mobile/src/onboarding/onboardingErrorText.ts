import type { TFunction } from 'i18next';
import { env } from '@/api';
import { userFacingError } from '@/errors';
import { errorDiagnostic } from './errorDiagnostic';

/**
 * The text the onboarding shows for a failure: the writer's message (`fallbackKey` when the error has
 * none of its own); development builds add the diagnostic below a blank line.
 */
export function onboardingErrorText(error: unknown, fallbackKey: string, t: TFunction, environment: string = env.EXPO_PUBLIC_APP_ENV): string {
  const message = userFacingError(error, fallbackKey);
  if (environment !== 'development') return message;
  return `${message}\n\n${t('common.diagnostics')}\n${errorDiagnostic(error)}`;
}
