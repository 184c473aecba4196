import { Component, type ErrorInfo, type ReactNode } from 'react';
import { i18n } from '@/i18n';
import { ScreenState } from '@/kit';
import { captureFatalRenderError } from '@/monitoring';

/** Catches render errors below it, reports them, and offers to render the tree again. */
export class GlobalErrorBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    captureFatalRenderError(error, info.componentStack ?? undefined);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return <ScreenState kind="error" title={i18n.t('common.renderFailure.title')} description={i18n.t('common.renderFailure.description')}
      actionLabel={i18n.t('common.renderFailure.retry')} onAction={() => this.setState({ failed: false })} />;
  }
}
