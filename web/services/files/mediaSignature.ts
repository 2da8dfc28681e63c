// Recognises media files by their leading bytes. A fetch route counts as successful only
// when its bytes are media: an HTML or JSON error page answered with 200 must not be saved
// as a picture.

const startsWith = (b: Uint8Array, sig: number[], at = 0) => sig.every((v, i) => b[at + i] === v);
const ascii = (s: string) => Array.from(s, (c) => c.charCodeAt(0));

export function isKnownMediaSignature(b: Uint8Array): boolean {
  if (!b || b.length < 2) return false;
  return (
    startsWith(b, [0x89, 0x50, 0x4e, 0x47]) || // PNG
    startsWith(b, [0xff, 0xd8, 0xff]) || // JPEG
    startsWith(b, ascii('GIF')) ||
    startsWith(b, ascii('RIFF')) || // WebP, WAV
    startsWith(b, ascii('BM')) ||
    startsWith(b, ascii('ftyp'), 4) || // MP4, MOV, AVIF, HEIC
    startsWith(b, [0x1a, 0x45, 0xdf, 0xa3]) || // WebM
    startsWith(b, ascii('ID3')) ||
    (b[0] === 0xff && (b[1] & 0xe0) === 0xe0) || // MPEG audio frame sync
    startsWith(b, ascii('OggS')) ||
    startsWith(b, ascii('fLaC'))
  );
}

export type ImageFormat = 'png' | 'jpeg' | 'webp' | 'gif' | 'bmp';

/** Format by leading bytes; anything unrecognised counts as PNG. */
export function detectImageFormat(b: Uint8Array): ImageFormat {
  if (startsWith(b, [0x89, 0x50, 0x4e, 0x47])) return 'png';
  if (startsWith(b, [0xff, 0xd8, 0xff])) return 'jpeg';
  if (startsWith(b, ascii('RIFF'))) return 'webp';
  if (startsWith(b, ascii('GIF'))) return 'gif';
  if (startsWith(b, ascii('BM'))) return 'bmp';
  return 'png';
}

export const IMAGE_MIME: Record<ImageFormat, string> = {
  png: 'image/png',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
  bmp: 'image/bmp',
};
