import { describe, expect, it } from 'vitest';
import { parseMobileEnv } from './env';
import { resolveApiUrl } from './resolveApiUrl';

const production = {
  EXPO_PUBLIC_APP_ENV: 'production',
  EXPO_PUBLIC_API_URL: 'https://api.tavrin.app',
  EXPO_PUBLIC_WEB_URL: 'https://tavrin.app',
};

describe('build settings', () => {
  it('applies defaults and treats empty optional settings as unset', () => {
    const settings = parseMobileEnv({ EXPO_PUBLIC_SENTRY_DSN: '', EXPO_PUBLIC_DEV_HOST: '', EXPO_PUBLIC_GOOGLE_WEB_CLIENT_ID: '' });
    expect(settings).toMatchObject({
      EXPO_PUBLIC_API_URL: 'http://localhost:3000', EXPO_PUBLIC_WEB_URL: 'http://localhost:8081',
      EXPO_PUBLIC_APP_ENV: 'development', EXPO_PUBLIC_DEVICE_AI: '0', EXPO_PUBLIC_MINIMUM_APP_VERSION: '0.1.0',
    });
    expect(settings.EXPO_PUBLIC_SENTRY_DSN).toBeUndefined();
    expect(settings.EXPO_PUBLIC_DEV_HOST).toBeUndefined();
  });

  it.each([
    ['a correct production build', production, null],
    ['plain HTTP API in production', { ...production, EXPO_PUBLIC_API_URL: 'http://api.tavrin.app' }, 'Production requires an explicit HTTPS production API URL'],
    ['the development API host in production', { ...production, EXPO_PUBLIC_API_URL: 'https://api.dev.tavrin.app' }, 'Production requires an explicit HTTPS production API URL'],
    ['a development web host in production', { ...production, EXPO_PUBLIC_WEB_URL: 'https://dev.tavrin.app' }, 'Production requires an explicit HTTPS public web URL'],
    ['the default local servers in production', { EXPO_PUBLIC_APP_ENV: 'production' }, 'Production requires an explicit HTTPS production API URL'],
    ['an unsupported store scheme', { EXPO_PUBLIC_APP_STORE_URL: 'http://store.example' }, 'App store URL must use HTTPS or a native store scheme'],
    ['a native store scheme', { EXPO_PUBLIC_APP_STORE_URL: 'itms-apps://apps/id1' }, null],
    ['a malformed Google client id', { EXPO_PUBLIC_GOOGLE_DESKTOP_CLIENT_ID: '12-ab.example.com' }, 'Google OAuth client identifier'],
    ['a well-formed Google client id', { EXPO_PUBLIC_GOOGLE_DESKTOP_CLIENT_ID: '1234-abc-9.apps.googleusercontent.com' }, null],
    ['a version with two parts', { EXPO_PUBLIC_MINIMUM_APP_VERSION: '1.2' }, 'three dot-separated numbers'],
    ['an unknown environment', { EXPO_PUBLIC_APP_ENV: 'staging' }, 'EXPO_PUBLIC_APP_ENV'],
    ['a relative API URL', { EXPO_PUBLIC_API_URL: '/api' }, 'absolute URL'],
  ])('%s', (_name, raw, issue) => {
    if (issue === null) expect(() => parseMobileEnv(raw)).not.toThrow();
    else expect(() => parseMobileEnv(raw)).toThrow(issue);
  });
});

describe('resolveApiUrl', () => {
  it.each([
    ['a remote host keeps its normalised form', 'https://API.tavrin.app/', 'lan:9', 'https://api.tavrin.app'],
    ['a local host without dev host', 'http://localhost:3000/', undefined, 'http://localhost:3000'],
    ['a local host takes the dev host name and keeps its port', 'http://localhost:3000', '192.168.1.20:8081', 'http://192.168.1.20:3000'],
    ['127.0.0.1 also counts as local', 'http://127.0.0.1:3000/base/', 'devbox', 'http://devbox:3000/base'],
  ])('%s', (_name, api, devHost, expected) => {
    expect(resolveApiUrl({ EXPO_PUBLIC_API_URL: api, EXPO_PUBLIC_DEV_HOST: devHost })).toBe(expected);
  });
});
