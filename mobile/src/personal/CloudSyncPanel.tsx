import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { EmptyCloudBindingConfirmationRequired } from '@/sync/context/SyncSession';
import { SyncStatusLine } from '@/sync/context/SyncStatusLine';
import type { SyncProviderSummary } from '@/sync/context/syncContextTypes';
import type { ImportProgress } from '@/sync/import';
import type { SyncBackendKind } from '@/sync/registry/backendDescriptor';
import { CloudMergeConfirmation, useCloudMergeConfirmation } from './CloudMergeConfirmation';
import { cloudProviderDescriptionKey, createCloudConnectionUseCase } from './cloudConnection';
import { LibraryTransferLoading } from '@/library/transfer/LibraryTransferLoading';
import type { MyModel } from './useMy';

const PROVIDER_TITLES: Record<SyncBackendKind, string> = {
  'google-drive': 'common.cloudProviders.googleDrive',
  icloud: 'common.cloudProviders.icloud',
};

/** A connection waiting for the writer to agree to attach an empty cloud. */
interface EmptyCloudChoice {
  readonly provider: SyncBackendKind | undefined;
  readonly providerName: string;
}

/**
 * The sync panel's state: connecting or syncing as one action of the page, the merge question and the
 * empty-cloud choice the engine asks on the way, and the transfer overlay from the authenticated account
 * until the library is ready for editing.
 */
export function useCloudSyncPanel(model: MyModel) {
  const merge = useCloudMergeConfirmation();
  const [transfer, setTransfer] = useState<{ progress: ImportProgress | null } | null>(null);
  const [emptyCloud, setEmptyCloud] = useState<EmptyCloudChoice | null>(null);
  const { sync, perform } = model;
  const connection = createCloudConnectionUseCase(sync);

  const run = useCallback((provider?: SyncBackendKind, attachEmptyCloud = false) => perform(async () => {
    setEmptyCloud(null);
    const target = provider ?? (sync.connection.kind === 'connected' ? undefined : sync.providerKind);
    try {
      return await connection.connectAndSync({
        provider: target,
        ...(attachEmptyCloud ? { attachEmptyCloud } : {}),
        confirmMerge: merge.confirmMerge,
        onAuthenticated: () => setTransfer((current) => current ?? { progress: null }),
        onReadyForEditing: () => setTransfer(null),
        onImportProgress: (progress) => setTransfer({ progress: progress as ImportProgress }),
      });
    } catch (error) {
      // A refused merge leaves the library as it was; nothing to report.
      if (error instanceof Error && error.name === 'CloudMergeCancelledError') return 'cancelled';
      if (error instanceof EmptyCloudBindingConfirmationRequired) {
        setEmptyCloud({ provider: target ?? sync.providerKind, providerName: error.providerName });
        return 'cancelled';
      }
      throw error;
    } finally {
      setTransfer(null);
    }
  }, { success: 'my.synced', reload: true }), [connection, merge.confirmMerge, perform, sync.connection.kind, sync.providerKind]);

  return {
    model, merge, transfer, emptyCloud, labelKey: connection.labelKey,
    connectAndSync: () => void run(),
    choose: (kind: SyncBackendKind) => void run(kind),
    attachEmptyCloud: () => void run(emptyCloud?.provider, true),
    cancelEmptyCloud: () => setEmptyCloud(null),
  };
}

type CloudSyncPanelState = ReturnType<typeof useCloudSyncPanel>;

function ProviderOption({ panel, provider }: { panel: CloudSyncPanelState; provider: SyncProviderSummary }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { sync, busy } = panel.model;
  const selected = sync.providerKind === provider.kind;
  const connected = sync.connection.kind === 'connected';
  const disabled = busy || !provider.availability.available;
  return (
    <button type="button" role="radio" aria-checked={selected} disabled={disabled} data-testid={`cloud-provider-${provider.kind}`}
      onClick={() => { if (!(selected && connected)) panel.choose(provider.kind); }}
      style={{
        display: 'flex', alignItems: 'center', gap: 12, width: '100%', padding: '10px 12px', textAlign: 'left', cursor: disabled ? 'default' : 'pointer',
        borderRadius: 12, border: `1px solid ${selected ? colors.primary : colors.outlineVariant}`, background: 'transparent', opacity: disabled ? 0.55 : 1,
      }}>
      <Icon name={provider.icon} size={22} />
      <span style={{ display: 'flex', flexDirection: 'column', gap: 2, flex: 1 }}>
        <AppText style={{ fontWeight: 600 }}>{t(PROVIDER_TITLES[provider.kind])}</AppText>
        <AppText style={{ fontSize: 13, color: colors.onSurfaceVariant }}>
          {t(cloudProviderDescriptionKey(provider.icon, provider.availability, connected, selected))}
        </AppText>
      </span>
      {selected ? <Icon name="check" size={18} /> : null}
    </button>
  );
}

/**
 * The options of the sync row: the providers, then the connect or sync button. The button's loading state
 * covers the window, so it stands down while the merge question or the transfer view is shown.
 */
export function CloudSyncPanel({ panel }: { panel: CloudSyncPanelState }) {
  const { t } = useTranslation();
  const { sync, busy } = panel.model;
  const chosen = sync.providers.find((provider) => provider.kind === sync.providerKind);
  return (
    <div data-testid="cloud-sync-panel" style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
      <AppText as="p" style={{ fontSize: 13 }}>{t('my.syncDescription')}</AppText>
      <SyncStatusLine />
      <div role="radiogroup" aria-label={t('account.settings.sync')} style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        {sync.providers.map((provider) => <ProviderOption key={provider.kind} panel={panel} provider={provider} />)}
      </div>
      {panel.emptyCloud === null ? (
        <Button label={t(panel.labelKey)} size="sm" prefixIcon="cloud" loading={busy && panel.transfer === null && panel.merge.question === null}
          disabled={busy || chosen?.availability.available !== true} onPress={panel.connectAndSync} />
      ) : (
        <div data-testid="empty-cloud-choice" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
          <AppText as="p" role="alert" style={{ fontSize: 13 }}>{t('my.emptyCloudConfirmation', { provider: panel.emptyCloud.providerName })}</AppText>
          <Button label={t('my.attachEmptyCloud')} size="sm" prefixIcon="cloud" disabled={busy} onPress={panel.attachEmptyCloud} />
          <Button label={t('common.actions.cancel')} size="sm" variant="secondary" disabled={busy} onPress={panel.cancelEmptyCloud} />
        </div>
      )}
    </div>
  );
}

/** What the sync panel puts above the page: the merge question and the transfer overlay. */
export function CloudSyncOverlays({ panel }: { panel: CloudSyncPanelState }) {
  return (
    <>
      <CloudMergeConfirmation confirmation={panel.merge} />
      {panel.transfer !== null && panel.merge.question === null ? <LibraryTransferLoading progress={panel.transfer.progress} /> : null}
    </>
  );
}
