import { useTranslation } from 'react-i18next';
import { aiModelKey } from '@/ai/assistant';
import type { AIModelEntry } from '@/ai/server';
import { SettingsRow } from '@/kit/SettingsRow';
import { BottomSheet } from '@/overlay';

/** The name of a model as the picker and the model row show it. */
export function modelName(entry: AIModelEntry, t: (key: string, options?: Record<string, unknown>) => string): string {
  return entry.connectionId === undefined
    ? entry.displayName
    : t('byok.modelLabel', { model: entry.displayName, label: entry.connectionLabel ?? '' });
}

/** The allowance of a model as the picker shows it. */
function modelLimit(entry: AIModelEntry, t: (key: string, options?: Record<string, unknown>) => string): string {
  if (entry.unlimited) return '∞';
  if (entry.connectionId !== undefined) return t('byok.noCharge');
  const count = entry.requestLimit ?? entry.dailyRequestLimit;
  return t(entry.limitPeriod === 'week' ? 'reading.aiModelWeeklyLimit' : 'reading.aiModelLimit', { count, multiplier: entry.usageMultiplier });
}

/** The model choice: one row per model in list order, the chosen one marked. */
export function AIModelPickerSheet({ visible, models, value, onClose, onChange }: {
  visible: boolean; models: readonly AIModelEntry[]; value: string; onClose: () => void; onChange: (key: string) => void;
}) {
  const { t } = useTranslation();
  return (
    <BottomSheet visible={visible} title={t('reading.aiModel')} description={t('reading.aiModelDescription')} onClose={onClose}>
      <div role="radiogroup" aria-label={t('reading.aiModel')} data-testid="ai-model-picker">
        {models.map((entry) => {
          const key = aiModelKey(entry);
          return (
            <SettingsRow
              key={key}
              compact
              label={modelName(entry, t)}
              value={modelLimit(entry, t)}
              selected={key === value}
              onPress={() => {
                onChange(key);
                onClose();
              }}
            />
          );
        })}
      </div>
    </BottomSheet>
  );
}
