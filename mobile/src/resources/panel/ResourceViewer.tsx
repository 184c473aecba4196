import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { StateNotice } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { openResourceUrl, type Resource } from '@/resources/catalog';
import { DocumentReferenceViewer } from './DocumentReferenceViewer';
import { PdfPages } from './PdfPages';
import { useResourcePreview } from './useResourcePreview';
import { useRestoredScroll } from './useRestoredScroll';

/** Props of `ResourceViewer`. */
export interface ResourceViewerProps {
  resource: Resource;
  onRelink?: () => void;
  /** Fill the panel (the detail column), else a card of bounded height. */
  fill?: boolean;
  /** The card of the metadata view: no title and no relink. */
  previewOnly?: boolean;
  restoredScroll?: number;
  onScrollChange?: (top: number) => void;
}

const CARD_HEIGHT = { text: 440, image: 340, pdf: 440 } as const;

/** Shows one entry: a document reference live, a file, a link or a note. */
export function ResourceViewer(props: ResourceViewerProps) {
  if (props.resource.kind === 'document') {
    return <DocumentReferenceViewer documentId={props.resource.location} fill={props.fill} restoredScroll={props.restoredScroll} onScrollChange={props.onScrollChange} />;
  }
  return <AttachmentViewer {...props} />;
}

function AttachmentViewer({ resource, onRelink, fill = false, previewOnly = false, restoredScroll, onScrollChange }: ResourceViewerProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { preview, fail } = useResourcePreview(resource);
  const ready = preview.state === 'ready';
  const text = ready ? preview.text ?? (resource.kind === 'note' ? resource.notes : undefined) : undefined;
  const scroll = useRestoredScroll(ready && text !== undefined, restoredScroll, onScrollChange);
  const isFile = resource.kind === 'file';
  const mime = resource.mimeType;
  const url = ready ? preview.url : undefined;
  const openLink = () => {
    Promise.resolve().then(() => openResourceUrl(resource.location)).catch(fail);
  };
  const linkButton = <Button label={t('resources.openLink')} icon="launch" onPress={openLink} />;
  const relinkButton = onRelink ? <Button label={t('resources.relink')} variant="secondary" icon="refresh" onPress={onRelink} /> : null;

  if (preview.state === 'failed') {
    const missing = isFile;
    return (
      <div data-testid="resource-viewer-failed" style={{ flex: fill ? 1 : undefined, display: 'flex', flexDirection: 'column', justifyContent: 'center' }}>
        <StateNotice kind="error" compact={!fill} icon="warning" colors={colors}
          title={t(missing ? 'resources.missingFile' : 'resources.error')}
          actionLabel={missing && onRelink ? t('resources.relink') : undefined} onAction={missing ? onRelink : undefined} />
      </div>
    );
  }
  if (preview.state === 'loading') {
    return <div role="progressbar" aria-busy="true" aria-label={t('reading.loading')} style={{ flex: fill ? 1 : undefined, minHeight: fill ? undefined : 120 }} />;
  }

  let body: ReactNode;
  if (text !== undefined && (resource.kind === 'note' || (isFile && url === undefined))) {
    body = (
      <div ref={fill ? scroll.ref : undefined} onScroll={fill ? scroll.onScroll : undefined} role="document" aria-label={resource.title} data-testid="resource-text"
        style={{ overflowY: 'auto', flex: fill ? 1 : undefined, maxHeight: fill ? undefined : CARD_HEIGHT.text, minHeight: 0, userSelect: 'text' }}>
        <AppText as="div" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere', padding: fill ? 16 : 0, lineHeight: 1.6 }}>{text}</AppText>
      </div>
    );
  } else if (resource.kind === 'link') {
    body = fill ? (
      <div style={{ flex: 1, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>{linkButton}</div>
    ) : null;
  } else if (url !== undefined && mime.startsWith('image/')) {
    body = (
      <img src={url} alt={resource.title} data-testid="resource-image" onError={() => fail(new Error('Image failed'))}
        style={{ display: 'block', maxWidth: '100%', objectFit: 'contain', margin: '0 auto', ...(fill ? { flex: 1, minHeight: 0, width: '100%', height: '100%' } : { maxHeight: CARD_HEIGHT.image }) }} />
    );
  } else if (url !== undefined && mime === 'application/pdf') {
    body = (
      <PdfPages url={url} title={resource.title} fill={fill} cardHeight={CARD_HEIGHT.pdf} onFail={fail} />
    );
  } else if (url !== undefined) {
    body = <AppText as="p" data-testid="resource-unsupported" style={{ color: colors.onSurfaceVariant, textAlign: 'center', padding: 16 }}>{t('resources.unsupported')}</AppText>;
  }

  if (fill) {
    return <div data-testid="resource-viewer" style={{ flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column' }}>{body}</div>;
  }
  return (
    <div data-testid="resource-viewer" style={{ display: 'flex', flexDirection: 'column', gap: 12, padding: 16, borderRadius: 16, border: `1px solid ${colors.outlineVariant}` }}>
      {previewOnly ? null : <AppText as="h3" style={{ margin: 0, fontSize: 18, fontWeight: 600 }}>{resource.title}</AppText>}
      {resource.kind === 'link' ? (
        <>
          <AppText className="text-sm" style={{ color: colors.onSurfaceVariant, overflowWrap: 'anywhere' }}>{resource.location}</AppText>
          <div>{linkButton}</div>
        </>
      ) : null}
      {resource.kind !== 'note' && (resource.notes !== '') ? <AppText style={{ whiteSpace: 'pre-wrap' }}>{resource.notes}</AppText> : null}
      {body}
      {isFile && !previewOnly ? <div>{relinkButton}</div> : null}
    </div>
  );
}
