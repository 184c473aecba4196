/**
 * Starts a browser download of `content` as a file named `fileName` of type `mimeType`: the page's
 * way to save a file outside the desktop shell. The temporary object address is released right after
 * the click, which the browser has already taken hold of.
 */
export function downloadFile(fileName: string, content: BlobPart, mimeType: string): void {
  const address = URL.createObjectURL(new Blob([content], { type: mimeType }));
  try {
    const link = document.createElement('a');
    link.href = address;
    link.download = fileName;
    link.rel = 'noopener';
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    URL.revokeObjectURL(address);
  }
}
