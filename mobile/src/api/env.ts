import { z } from 'zod';

/**
 * Hosts of the maker that must never serve a production build; configuration of the build, kept
 * beside the checks that use them.
 */
export const PRODUCTION_HOST_RULES = {
  developmentApiHosts: ['api.dev.tavrin.app'],
  nonProductionWebHosts: ['dev.tavrin.app', 'cdn.tavrin.app'],
} as const;

const emptyAsUnset = (value: unknown) => (value === '' ? undefined : value);
const absoluteUrl = z.string().refine((value) => URL.canParse(value), 'Must be an absolute URL');
const versionText = z.string().regex(/^\d+\.\d+\.\d+$/, 'Must be three dot-separated numbers');
const googleClientId = z.string().regex(/^\d+-[a-z0-9-]+\.apps\.googleusercontent\.com$/, 'Must be a Google OAuth client identifier');
const optional = <T extends z.ZodType>(schema: T) => z.preprocess(emptyAsUnset, schema.optional());

const protocolOf = (url: string) => new URL(url).protocol;
const hostOf = (url: string) => new URL(url).hostname;

/** The build settings: each key's own rule, its default, and the production checks. */
export const MobileEnvSchema = z
  .object({
    EXPO_PUBLIC_API_URL: absoluteUrl.default('http://localhost:3000'),
    EXPO_PUBLIC_WEB_URL: absoluteUrl.default('http://localhost:8081'),
    EXPO_PUBLIC_APP_ENV: z.enum(['development', 'preview', 'production']).default('development'),
    EXPO_PUBLIC_DEVICE_AI: z.enum(['0', '1']).default('0'),
    EXPO_PUBLIC_BYOK_TEST_API_URL: z.string().optional(),
    EXPO_PUBLIC_BYOK_TEST_TOKEN: z.string().optional(),
    EXPO_PUBLIC_SENTRY_DSN: optional(absoluteUrl),
    EXPO_PUBLIC_DEV_HOST: optional(z.string().min(1)),
    EXPO_PUBLIC_MINIMUM_APP_VERSION: versionText.default('0.1.0'),
    EXPO_PUBLIC_RECOMMENDED_APP_VERSION: optional(versionText),
    EXPO_PUBLIC_APP_STORE_URL: optional(absoluteUrl),
    EXPO_PUBLIC_GOOGLE_WEB_CLIENT_ID: optional(googleClientId),
    EXPO_PUBLIC_GOOGLE_IOS_CLIENT_ID: optional(googleClientId),
    EXPO_PUBLIC_GOOGLE_DESKTOP_CLIENT_ID: optional(googleClientId),
    // A Drive API stand-in to sync Google Drive through instead of Google (tests, self-run stand-ins).
    EXPO_PUBLIC_GOOGLE_DRIVE_API_URL: optional(absoluteUrl),
  })
  .superRefine((settings, context) => {
    const storeUrl = settings.EXPO_PUBLIC_APP_STORE_URL;
    if (storeUrl !== undefined && !['https:', 'market:', 'itms-apps:'].includes(protocolOf(storeUrl))) {
      context.addIssue({ code: 'custom', path: ['EXPO_PUBLIC_APP_STORE_URL'], message: 'App store URL must use HTTPS or a native store scheme' });
    }
    if (settings.EXPO_PUBLIC_APP_ENV !== 'production') return;
    const api = settings.EXPO_PUBLIC_API_URL;
    if (protocolOf(api) !== 'https:' || (PRODUCTION_HOST_RULES.developmentApiHosts as readonly string[]).includes(hostOf(api))) {
      context.addIssue({ code: 'custom', path: ['EXPO_PUBLIC_API_URL'], message: 'Production requires an explicit HTTPS production API URL' });
    }
    const web = settings.EXPO_PUBLIC_WEB_URL;
    if (protocolOf(web) !== 'https:' || (PRODUCTION_HOST_RULES.nonProductionWebHosts as readonly string[]).includes(hostOf(web))) {
      context.addIssue({ code: 'custom', path: ['EXPO_PUBLIC_WEB_URL'], message: 'Production requires an explicit HTTPS public web URL' });
    }
  });

/** The validated build settings, defaults applied. */
export type MobileEnv = z.infer<typeof MobileEnvSchema>;

/** Validates raw build settings; throws an error listing every issue, so a misconfigured build does not start. */
export function parseMobileEnv(raw: Record<string, unknown>): MobileEnv {
  const result = MobileEnvSchema.safeParse(raw);
  if (result.success) return result.data;
  const issues = result.error.issues.map((issue) => `${issue.path.join('.')}: ${issue.message}`);
  throw new Error(`Invalid build settings: ${issues.join('; ')}`);
}

/** The build settings of this bundle, validated once when it loads. */
export const env: MobileEnv = parseMobileEnv(import.meta.env as Record<string, unknown>);
