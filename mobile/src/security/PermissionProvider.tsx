import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useOverlayActions } from '@/overlay/OverlayContext';

/** The outcome of a permission request. */
export type PermissionStatus = 'granted' | 'denied' | 'undetermined';

/** What `usePermissions` gives. */
export interface PermissionsValue {
  /** The last status per permission name. */
  statuses: Readonly<Record<string, PermissionStatus>>;
  /** Runs `requestPermission`, records its status under `name` and answers it. */
  request(name: string, requestPermission: () => Promise<PermissionStatus>): Promise<PermissionStatus>;
  /**
   * Explains first, in a modal that only its buttons close: "Not now" answers "undetermined" without asking,
   * "Continue" runs `request`. The answer is given once.
   */
  requestWithRationale(
    name: string, title: string, message: string, requestPermission: () => Promise<PermissionStatus>,
  ): Promise<PermissionStatus>;
}

const PermissionContext = createContext<PermissionsValue | null>(null);

/** Keeps the statuses of platform permissions and asks for consent through the overlay queue. */
export function PermissionProvider({ children }: { children?: ReactNode }) {
  const { t } = useTranslation();
  const overlay = useOverlayActions();
  const [statuses, setStatuses] = useState<Record<string, PermissionStatus>>({});

  const request = useCallback(async (name: string, requestPermission: () => Promise<PermissionStatus>) => {
    const status = await requestPermission();
    setStatuses((previous) => ({ ...previous, [name]: status }));
    return status;
  }, []);

  const requestWithRationale = useCallback((
    name: string, title: string, message: string, requestPermission: () => Promise<PermissionStatus>,
  ) => new Promise<PermissionStatus>((resolve, reject) => {
    overlay.show({
      kind: 'modal', title, description: message, dismissible: false, priority: 'interrupt',
      actions: [
        { label: t('common.actions.notNow'), variant: 'ghost', onPress: () => resolve('undetermined') },
        {
          label: t('common.actions.continue'),
          // The modal closes either way; a failure reaches the caller instead of keeping it open.
          onPress: () => request(name, requestPermission).then(resolve, reject),
        },
      ],
    });
  }), [overlay, request, t]);

  const value = useMemo(() => ({ statuses, request, requestWithRationale }), [statuses, request, requestWithRationale]);
  return <PermissionContext.Provider value={value}>{children}</PermissionContext.Provider>;
}

/** The permissions of the nearest `PermissionProvider`. */
export function usePermissions(): PermissionsValue {
  const value = useContext(PermissionContext);
  if (!value) throw new Error('usePermissions must be used inside PermissionProvider');
  return value;
}
