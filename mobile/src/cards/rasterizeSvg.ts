/**
 * Draws SVG text onto a canvas `scale` times its size and encodes it as PNG bytes. The SVG is loaded
 * from a data URL, not an object URL: WebKit treats an SVG image from a blob address as cross-origin and
 * taints the canvas, after which it refuses to encode it.
 */
export async function rasterizeSvg(svg: string, width: number, height: number, scale: number): Promise<Uint8Array> {
  const image = new Image();
  await new Promise<void>((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error('IMAGE_DECODE_FAILED'));
    image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  });
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(width * scale);
  canvas.height = Math.round(height * scale);
  const context = canvas.getContext('2d');
  if (context === null) throw new Error('IMAGE_CANVAS_UNAVAILABLE');
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  const blob = await new Promise<Blob>((resolve, reject) => {
    canvas.toBlob((result) => (result ? resolve(result) : reject(new Error('IMAGE_ENCODE_FAILED'))), 'image/png');
  });
  return new Uint8Array(await blob.arrayBuffer());
}
