import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { MyPersonalAI } from './MyPersonalAI';
import { UsageBar } from './UsageBar';
import { useAIUsage } from './useAIUsage';

/** The writer's server AI allowance of the period, then the personal connections. */
export function MyAIUsageCard() {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const usage = useAIUsage();
  const numbers = new Intl.NumberFormat(i18n.language);
  const format = (value: number) => numbers.format(value);
  const data = usage.data?.data;

  let content;
  if (usage.isError) {
    content = (
      <div role="alert" style={{ display: 'flex', flexDirection: 'column', gap: 8, alignItems: 'flex-start' }}>
        <AppText as="p">{t('my.aiUsage.error')}</AppText>
        <Button label={t('common.startup.retry')} variant="secondary" size="sm" onPress={() => void usage.refetch()} />
      </div>
    );
  } else if (!data) {
    content = <AppText as="p" role="status">{t('my.aiUsage.loading')}</AppText>;
  } else {
    const limit = (value: number) => (data.unlimited ? '∞' : format(value));
    content = (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
        <AppText as="p" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>
          {t(data.limitPeriod === 'week' ? 'my.aiUsage.week' : 'my.aiUsage.day')}
        </AppText>
        <div style={{ display: 'flex', alignItems: 'baseline', gap: 12 }}>
          <AppText as="p" data-testid="ai-usage-remaining" style={{ fontSize: 24, fontWeight: 700 }}>
            {data.unlimited ? '∞' : t('my.aiUsage.remaining', { count: format(Math.max(0, data.requestLimit - data.requestCount)) })}
          </AppText>
          <AppText as="p" data-testid="ai-usage-requests" style={{ color: colors.onSurfaceVariant }}>
            {`${format(data.requestCount)} / ${limit(data.requestLimit)}`}
          </AppText>
        </div>
        {data.unlimited ? null : <UsageBar label={t('my.aiUsage.requests')} value={data.requestCount} limit={data.requestLimit} format={format} />}
        <AppText as="p" data-testid="ai-usage-tokens">{`${t('my.aiUsage.tokens')} ${format(data.consumedTokens)} / ${limit(data.tokenLimit)}`}</AppText>
        {data.unlimited ? null : (
          <UsageBar label={t('my.aiUsage.tokens')} value={data.consumedTokens + data.reservedTokens} limit={data.tokenLimit} format={format} />
        )}
        {data.reservedTokens > 0 ? <AppText as="p" style={{ fontSize: 13 }}>{t('my.aiUsage.reserved', { count: format(data.reservedTokens) })}</AppText> : null}
        <AppText as="p" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>
          {t('my.aiUsage.reset', { date: new Date(data.resetsAt).toLocaleString(i18n.language), interpolation: { escapeValue: false } })}
        </AppText>
      </div>
    );
  }

  return (
    <section data-testid="ai-usage-card" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <Icon name="ai" size={18} color={colors.onSurface} />
        <AppText as="h3" style={{ fontWeight: 600 }}>{t('my.aiUsage.title')}</AppText>
      </div>
      {content}
      <MyPersonalAI />
    </section>
  );
}
