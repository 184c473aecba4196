import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { SettingsRow } from '@/kit/SettingsRow';
import { useThemeColors } from '@/kit/useThemeColors';
import { useResources } from '@/resources/catalog';
import { routes } from '@/routing/routes';
import { bookPassword } from '@/security/stores';

/** The document menu's resource rows: open or remove the document's reference, or add one. */
export function DocumentResourceAction({ document }: { document: { id: string; bookId: string } }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const colors = useThemeColors();
  const resources = useResources(bookPassword);
  const [message, setMessage] = useState<string | null>(null);
  const reference = resources.items.find((item) => item.kind === 'document' && item.location === document.id);
  const disabled = resources.loading || resources.busy;

  const add = async () => {
    setMessage(null);
    const result = await resources.addDocument(document.id);
    if (result !== false) setMessage(t(result === 'existing' ? 'resourceReferences.exists' : 'resourceReferences.added'));
  };
  const remove = async (id: string) => {
    setMessage(null);
    if (await resources.remove(id)) setMessage(t('resourceReferences.removed'));
  };

  return (
    <CoachmarkTarget id="resourceGuide.register">
      <div>
        {reference ? (
          <>
            <SettingsRow label={t('resourceReferences.openReference')} icon="storage" onPress={() => {
              const base = reference.bookIds.includes(document.bookId) ? routes.bookResources(document.bookId) : routes.resources;
              navigate(`${base}?resourceId=${encodeURIComponent(reference.id)}`);
            }} />
            <SettingsRow label={t('resourceReferences.removeEverywhere')} icon="storage" disabled={disabled} onPress={() => void remove(reference.id)} />
            <AppText className="text-xs" style={{ display: 'block', padding: '8px 16px', color: colors.onSurfaceVariant }}>{t('resourceReferences.removalHint')}</AppText>
          </>
        ) : (
          <SettingsRow label={t('resourceReferences.add')} icon="storage" disabled={disabled} onPress={() => void add()} />
        )}
        <div aria-live="polite">
          {message !== null ? <AppText className="text-sm" style={{ display: 'block', padding: '4px 16px', color: colors.primary }}>{message}</AppText> : null}
        </div>
        {resources.error !== null ? (
          <AppText role="alert" className="text-sm" style={{ display: 'block', padding: '4px 16px', color: colors.error }}>{t('resources.error')}</AppText>
        ) : null}
      </div>
    </CoachmarkTarget>
  );
}
