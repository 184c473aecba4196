import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { AIProviderName } from '@/ai/providers/aiProvider';
import { openExternalLink } from '@/editor/session/externalLinks';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { SettingsRow } from '@/kit/SettingsRow';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay';
import { usePersonalAI } from './usePersonalAI';

/** Shortest trimmed key the form accepts, and the longest key and label it takes. */
const MIN_KEY = 10;
const MAX_KEY = 4096;
const MAX_LABEL = 60;

/** The provider choices of the form, in order, with a hint at each key's start and its key page. */
export const PROVIDER_CHOICES: readonly { value: AIProviderName; label: string; placeholder: string; keyPage: string }[] = [
  { value: 'openai', label: 'OpenAI', placeholder: 'sk-…', keyPage: 'https://platform.openai.com/api-keys' },
  { value: 'gemini', label: 'Gemini', placeholder: 'AIza…', keyPage: 'https://aistudio.google.com/apikey' },
  { value: 'anthropic', label: 'Anthropic', placeholder: 'sk-ant-…', keyPage: 'https://console.anthropic.com/settings/keys' },
];

const choiceOf = (provider: string) => PROVIDER_CHOICES.find((choice) => choice.value === provider) ?? PROVIDER_CHOICES[0];

/** The personal provider keys of this device: connect, replace and disconnect. Absent where personal AI is off. */
export function MyPersonalAI() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { query, save, remove } = usePersonalAI();
  const [formOpen, setFormOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [provider, setProvider] = useState<AIProviderName>('openai');
  const [key, setKey] = useState('');
  const [label, setLabel] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const [removing, setRemoving] = useState<{ id: string } | null>(null);
  const saveController = useRef<AbortController | null>(null);
  const savingRef = useRef(false);
  const connections = query.data?.data ?? [];

  // Leaving the screen stops a running validation.
  useEffect(() => () => saveController.current?.abort(), []);

  if (!query.data?.enabled) return null;

  const labelFor = (value: string) => connections.find((connection) => connection.provider === value)?.label ?? '';
  const openForm = (value: AIProviderName) => {
    setProvider(value);
    setLabel(labelFor(value));
    setKey('');
    setError('');
    setFormOpen(true);
  };
  const closeForm = () => {
    saveController.current?.abort();
    setFormOpen(false);
    setKey('');
    setLabel('');
    setError('');
  };
  const submit = async () => {
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    setError('');
    const controller = new AbortController();
    saveController.current = controller;
    try {
      await save({ provider, label: label.trim() || choiceOf(provider).label, apiKey: key.trim() }, controller.signal);
      setKey('');
      setFormOpen(false);
    } catch {
      if (!controller.signal.aborted) setError(t('byok.saveError'));
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };
  const confirmRemove = async () => {
    if (!removing || savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    setError('');
    try {
      await remove(removing.id);
      setRemoving(null);
    } catch {
      setError(t('byok.saveError'));
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };
  const choice = choiceOf(provider);

  return (
    <section data-testid="personal-ai" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <AppText as="h3" style={{ fontWeight: 600, flex: 1 }}>{t('byok.title')}</AppText>
        <Button label={t('byok.help')} variant="ghost" size="sm" prefixIcon="question" onPress={() => setHelpOpen(true)} />
      </div>
      <Button label={t('byok.connect')} variant="secondary" size="sm" disabled={saving} onPress={() => openForm('openai')} />
      {connections.map((connection) => {
        const providerLabel = choiceOf(connection.provider).label;
        return (
          <div key={connection.id} data-testid="personal-ai-connection">
            <SettingsRow
              label={t('byok.connected', { provider: providerLabel })}
              value={connection.label !== providerLabel ? connection.label : undefined}
              disabled={saving}
              onPress={() => {
                if (!saving) openForm(connection.provider);
              }}
            />
            <Button label={t('byok.remove')} variant="ghost" size="sm" destructive onPress={() => {
              setError('');
              setRemoving({ id: connection.id });
            }} />
          </div>
        );
      })}
      <Modal visible={helpOpen} title={t('byok.help')} onClose={() => setHelpOpen(false)}>
        <Texts keys={['byok.explanation', 'byok.instructions', 'byok.storage']} />
      </Modal>
      <Modal visible={formOpen} title={t('byok.connect')} dismissible={!saving} hasUnsavedChanges={key !== ''} onClose={closeForm}>
        <div data-testid="personal-ai-form" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
          <AppText as="p" style={{ fontSize: 13 }}>{t('byok.disclosure', { provider: choice.label })}</AppText>
          <div role="radiogroup" aria-label={t('byok.provider')}>
            <AppText as="p" style={{ fontSize: 13, fontWeight: 600 }}>{t('byok.provider')}</AppText>
            {PROVIDER_CHOICES.map((option) => (
              <SettingsRow key={option.value} compact label={option.label} selected={option.value === provider} onPress={() => {
                if (saving) return;
                setProvider(option.value);
                setLabel(labelFor(option.value));
                setKey('');
                setError('');
              }} />
            ))}
          </div>
          <TextField
            label={t('byok.apiKey')}
            type="password"
            autoCapitalize="none"
            autoCorrect="off"
            autoComplete="off"
            spellCheck={false}
            maxLength={MAX_KEY}
            placeholder={choice.placeholder}
            value={key}
            editable={!saving}
            onChangeText={setKey}
            data-testid="personal-ai-key"
          />
          <TextField
            label={t('byok.label')}
            placeholder={t('byok.labelPlaceholder')}
            hint={t('byok.labelHint')}
            maxLength={MAX_LABEL}
            value={label}
            editable={!saving}
            onChangeText={setLabel}
            data-testid="personal-ai-label"
          />
          {error ? <AppText as="p" role="alert" style={{ color: colors.error }}>{error}</AppText> : null}
          <Button
            label={t(saving ? 'byok.validating' : 'byok.save')}
            disabled={saving || key.trim().length < MIN_KEY}
            onPress={() => void submit()}
          />
          <Button label={t('byok.getKey')} variant="ghost" size="sm" prefixIcon="launch" onPress={() => {
            openExternalLink(choice.keyPage).catch(() => setError(t('byok.saveError')));
          }} />
          <Texts keys={['byok.instructions', 'byok.explanation', 'byok.storage']} />
        </div>
      </Modal>
      <Modal
        visible={removing !== null}
        title={t('byok.remove')}
        description={t('byok.removeDescription')}
        destructive
        dismissible={!saving}
        onClose={() => setRemoving(null)}
      >
        <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
          {error ? <AppText as="p" role="alert" style={{ color: colors.error }}>{error}</AppText> : null}
          <Button label={t('byok.remove')} destructive disabled={saving} onPress={() => void confirmRemove()} />
        </div>
      </Modal>
    </section>
  );
}

function Texts({ keys }: { keys: readonly string[] }) {
  const { t } = useTranslation();
  return (
    <>
      {keys.map((key) => <AppText key={key} as="p" style={{ fontSize: 12, whiteSpace: 'pre-line' }}>{t(key)}</AppText>)}
    </>
  );
}
