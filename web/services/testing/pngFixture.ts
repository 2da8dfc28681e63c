// Small PNG encoder and strict decoder for tests (node's zlib does the compression).
import { deflateSync, inflateSync } from 'node:zlib';
import { crc32 } from '../files/pngMetadata';

export interface RawImage {
  width: number;
  height: number;
  /** RGBA, row by row. */
  pixels: Uint8Array;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

const concat = (parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let p = 0;
  for (const part of parts) {
    out.set(part, p);
    p += part.length;
  }
  return out;
};

export function textChunk(keyword: string, text: string): Uint8Array {
  const enc = new TextEncoder();
  return chunk('tEXt', concat([enc.encode(keyword), new Uint8Array([0]), enc.encode(text)]));
}

export function rawChunk(type: string, data: Uint8Array): Uint8Array {
  return chunk(type, data);
}

/** Encodes an RGBA image; `extraChunks` go between IHDR and IDAT, `trailer` after IEND. */
export function encodePng(
  img: RawImage,
  opts: { extraChunks?: Uint8Array[]; level?: number; trailer?: Uint8Array } = {},
): Uint8Array {
  const ihdr = new Uint8Array(13);
  const v = new DataView(ihdr.buffer);
  v.setUint32(0, img.width);
  v.setUint32(4, img.height);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // RGBA
  const stride = img.width * 4;
  const raw = new Uint8Array((stride + 1) * img.height);
  for (let y = 0; y < img.height; y++) raw.set(img.pixels.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
  const idat = new Uint8Array(deflateSync(raw, { level: opts.level ?? 6 }));
  return concat([
    new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    ...(opts.extraChunks ?? []),
    chunk('IDAT', idat),
    chunk('IEND', new Uint8Array(0)),
    opts.trailer ?? new Uint8Array(0),
  ]);
}

export function solidImage(width: number, height: number, rgba = [200, 30, 60, 255]): RawImage {
  const pixels = new Uint8Array(width * height * 4);
  for (let i = 0; i < pixels.length; i += 4) pixels.set(rgba, i);
  return { width, height, pixels };
}

/** A small picture as the service answers it inline. */
export const SMALL_PNG_BASE64 = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');

export interface DecodedPng extends RawImage {
  chunkTypes: string[];
}

/**
 * Decodes a PNG written by `encodePng` (8-bit RGBA, filter 0) strictly: signature, every
 * chunk's CRC, IHDR first, IEND last with nothing but an optional trailer after it.
 */
export function decodePng(bytes: Uint8Array): DecodedPng {
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  sig.forEach((b, i) => {
    if (bytes[i] !== b) throw new Error('bad signature');
  });
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let off = 8;
  const types: string[] = [];
  const idat: Uint8Array[] = [];
  let width = 0;
  let height = 0;
  for (;;) {
    if (off + 12 > bytes.length) throw new Error('truncated chunk list');
    const len = view.getUint32(off);
    const type = String.fromCharCode(...bytes.subarray(off + 4, off + 8));
    if (off + 12 + len > bytes.length) throw new Error(`chunk ${type} runs past the end`);
    const crc = view.getUint32(off + 8 + len);
    if (crc !== crc32(bytes.subarray(off + 4, off + 8 + len))) throw new Error(`bad CRC in ${type}`);
    types.push(type);
    const data = bytes.subarray(off + 8, off + 8 + len);
    if (types.length === 1 && type !== 'IHDR') throw new Error('IHDR is not first');
    if (type === 'IHDR') {
      const d = new DataView(data.buffer, data.byteOffset, data.byteLength);
      width = d.getUint32(0);
      height = d.getUint32(4);
    }
    if (type === 'IDAT') idat.push(data);
    off += 12 + len;
    if (type === 'IEND') break;
  }
  const raw = new Uint8Array(inflateSync(concat(idat)));
  const stride = width * 4;
  if (raw.length !== (stride + 1) * height) throw new Error('image data has the wrong size');
  const pixels = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    if (raw[y * (stride + 1)] !== 0) throw new Error('unexpected filter');
    pixels.set(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)), y * stride);
  }
  return { width, height, pixels, chunkTypes: types };
}
