// Telling PNG from JPEG by the first bytes of a stored file, for blob display.

export type DisplayImageFormat = 'png' | 'jpeg';

/** PNG when the bytes begin 137 80, JPEG when they begin 255 216, else the fallback. */
export function detectImageFormat(bytes: Uint8Array, fallback: DisplayImageFormat = 'png'): DisplayImageFormat {
  if (bytes.length >= 2 && bytes[0] === 137 && bytes[1] === 80) return 'png';
  if (bytes.length >= 2 && bytes[0] === 255 && bytes[1] === 216) return 'jpeg';
  return fallback;
}

export function bytesToBlobUrl(bytes: Uint8Array, format: DisplayImageFormat): string {
  const blob = new Blob([bytes as BlobPart], { type: format === 'png' ? 'image/png' : 'image/jpeg' });
  return URL.createObjectURL(blob);
}
