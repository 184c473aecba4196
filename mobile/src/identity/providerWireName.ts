/** Cloud providers as identity requests name them. */
const PROVIDER_WIRE_NAMES = { 'google-drive': 'google_drive', icloud: 'icloud' } as const;

/** The wire name of a cloud provider in identity requests ("google-drive" travels as "google_drive"). */
export function providerWireName(provider: keyof typeof PROVIDER_WIRE_NAMES): string {
  return PROVIDER_WIRE_NAMES[provider];
}
