import type { Node as ProseNode } from 'prosemirror-model';
import type { EditorView, NodeView } from 'prosemirror-view';

const DATA_PICTURE = /^data:image\/(png|jpeg|gif|webp);base64,[A-Za-z0-9+/]+={0,2}$/;

/** A picture URL the editor shows: a Base64 PNG, JPEG, GIF or WebP data URL, a "blob:" URL or an "https://" URL. */
export function acceptedImageUrl(url: unknown): url is string {
  if (typeof url !== 'string') return false;
  return DATA_PICTURE.test(url) || url.startsWith('blob:') || url.startsWith('https://');
}

/** What a picture's view needs of its surface. */
export interface ImageViewPorts {
  resolveImage?(source: string): Promise<string | null>;
  labels(): Readonly<Record<string, string>>;
  /** Called when the picture finished loading. */
  onLoaded(view: ImageView): void;
}

/**
 * A picture in the text: not editable itself, loaded lazily from its resolved source, with a caption field
 * whose text becomes the picture's title.
 */
export class ImageView implements NodeView {
  readonly dom: HTMLElement;
  readonly image: HTMLImageElement;
  private readonly caption: HTMLInputElement;
  private composing = false;
  private loaded: string | null = null;

  constructor(private node: ProseNode, private readonly view: EditorView, private readonly getPos: () => number | undefined,
    private readonly ports: ImageViewPorts) {
    this.dom = document.createElement('span');
    this.dom.contentEditable = 'false';
    this.dom.className = 'tavrin-image';
    this.dom.style.cssText = 'display:inline-block;max-width:100%;vertical-align:bottom';
    this.image = document.createElement('img');
    this.image.loading = 'lazy';
    this.image.style.cssText = 'display:block;max-width:100%;max-height:70vh;margin:0 auto';
    this.image.addEventListener('load', () => ports.onLoaded(this));
    this.caption = document.createElement('input');
    this.caption.setAttribute('data-image-caption-input', '');
    const labels = ports.labels();
    this.caption.setAttribute('aria-label', labels.imageCaption ?? 'Image caption');
    this.caption.placeholder = labels.imageCaptionPlaceholder ?? labels.imageCaption ?? 'Image caption';
    this.caption.style.cssText =
      'display:block;width:100%;border:none;background:transparent;padding:6px 0;text-align:center;font-size:14px;font-family:inherit;color:inherit;outline-offset:2px';
    this.caption.addEventListener('input', () => {
      if (!this.composing) this.writeCaption();
    });
    this.caption.addEventListener('compositionstart', () => {
      this.composing = true;
    });
    this.caption.addEventListener('compositionend', () => {
      this.composing = false;
      this.writeCaption();
    });
    this.caption.addEventListener('blur', () => this.writeCaption());
    this.dom.append(this.image, this.caption);
    this.render();
  }

  /** The node this view draws. */
  get current(): ProseNode {
    return this.node;
  }

  private render(): void {
    const { alt, width, title } = this.node.attrs as { src: string; alt: string | null; width: number | null; title: string | null };
    this.image.alt = alt ?? '';
    this.image.style.width = width === null ? '' : `${width}px`;
    if (this.caption.ownerDocument.activeElement !== this.caption) this.caption.value = title ?? '';
    void this.resolve();
  }

  private async resolve(): Promise<void> {
    const source = this.node.attrs.src as string;
    if (this.loaded === source) return;
    this.loaded = source;
    let url: string | null = null;
    try {
      url = this.ports.resolveImage ? await this.ports.resolveImage(source) : source;
    } catch {
      url = null;
    }
    if (this.loaded !== source) return;
    if (acceptedImageUrl(url)) this.image.src = url;
    else this.image.removeAttribute('src');
  }

  private writeCaption(): void {
    const at = this.getPos();
    if (at === undefined) return;
    const title = this.caption.value === '' ? null : this.caption.value;
    if (title === this.node.attrs.title) return;
    this.view.dispatch(this.view.state.tr.setNodeMarkup(at, undefined, { ...this.node.attrs, title }));
  }

  update(node: ProseNode): boolean {
    if (node.type !== this.node.type || node.attrs.src !== this.node.attrs.src) return false;
    this.node = node;
    this.render();
    return true;
  }

  // The caption field handles its own events; the editor leaves them alone.
  stopEvent(event: Event): boolean {
    return event.target === this.caption;
  }

  ignoreMutation(): boolean {
    return true;
  }
}
