const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp'];

/**
 * The type of a picked file by its name. Image types keep the extension as written ("photo.JPG" is
 * "image/JPG"); only a lower-case "jpg" becomes "jpeg".
 */
export function resourceMimeType(name: string): string {
  const dot = name.lastIndexOf('.');
  const extension = dot < 0 ? '' : name.slice(dot + 1);
  const lower = extension.toLowerCase();
  if (lower === 'pdf') return 'application/pdf';
  if (IMAGE_EXTENSIONS.includes(lower)) return `image/${extension === 'jpg' ? 'jpeg' : extension}`;
  if (lower === 'txt' || lower === 'md') return 'text/plain';
  return 'application/octet-stream';
}
