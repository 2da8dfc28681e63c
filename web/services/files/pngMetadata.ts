// PNG text metadata: every saved PNG carries its generation parameters as iTXt chunks.
// Chunks are located by walking the chunk list by its length fields; a byte search for
// "IEND" could hit compressed image data and corrupt the picture.

export type PngMetaValue = string | number | boolean | null | undefined | unknown[] | Record<string, unknown>;

export interface PngImageMetadata {
  prompt?: PngMetaValue;
  negative_prompt?: PngMetaValue;
  model?: PngMetaValue;
  size?: PngMetaValue;
  steps?: PngMetaValue;
  seed?: PngMetaValue;
  cfg_scale?: PngMetaValue;
  sampler?: PngMetaValue;
  created_at?: PngMetaValue;
  ref_images?: PngMetaValue;
  aspect_ratio?: PngMetaValue;
  resolution?: PngMetaValue;
  taskType?: PngMetaValue;
  [key: string]: PngMetaValue;
}

export const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
export const SOFTWARE_NAME = 'AmbercovePraven';

const CRC_TABLE: Uint32Array = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

/** Standard PNG CRC-32 over the given byte ranges in order. */
export function crc32(...parts: Uint8Array[]): number {
  let c = 0xffffffff;
  for (const bytes of parts) {
    for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

export function isPng(bytes: Uint8Array): boolean {
  if (bytes.length < 8) return false;
  for (let i = 0; i < 8; i++) if (bytes[i] !== PNG_SIGNATURE[i]) return false;
  return true;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');

/** One iTXt chunk (length, type, data, CRC) for keyword and text, uncompressed, language "en". */
export function buildITXtChunk(keyword: string, text: string): Uint8Array {
  const key = encoder.encode(keyword);
  const body = encoder.encode(text);
  const lang = encoder.encode('en');
  const dataLen = key.length + 1 + 2 + lang.length + 1 + key.length + 1 + body.length;
  const chunk = new Uint8Array(12 + dataLen);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, dataLen);
  chunk.set([0x69, 0x54, 0x58, 0x74], 4); // "iTXt"
  let p = 8;
  chunk.set(key, p); p += key.length;
  chunk[p++] = 0;
  chunk[p++] = 0; // compression flag
  chunk[p++] = 0; // compression method
  chunk.set(lang, p); p += lang.length;
  chunk[p++] = 0;
  chunk.set(key, p); p += key.length; // translated keyword = keyword
  chunk[p++] = 0;
  chunk.set(body, p); p += body.length;
  view.setUint32(p, crc32(chunk.subarray(4, 8 + dataLen)));
  return chunk;
}

/** Offset of the IEND chunk reached by walking the chunk list, or -1 for a malformed file. */
export function findIendOffset(bytes: Uint8Array): number {
  if (!isPng(bytes)) return -1;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let off = 8;
  while (off + 12 <= bytes.length) {
    const len = view.getUint32(off);
    const end = off + 12 + len;
    if (end > bytes.length) return -1;
    if (bytes[off + 4] === 0x49 && bytes[off + 5] === 0x45 && bytes[off + 6] === 0x4e && bytes[off + 7] === 0x44) {
      return off;
    }
    off = end;
  }
  return -1;
}

/** Inserts the chunks, in order, right before IEND with a single copy of the image. */
function insertChunksBeforeIend(bytes: Uint8Array, chunks: Uint8Array[]): Uint8Array {
  if (chunks.length === 0) return bytes;
  const iend = findIendOffset(bytes);
  if (iend < 0) {
    console.warn('[addPngTextChunk] 未找到 IEND 块，跳过元数据添加');
    return bytes;
  }
  let extra = 0;
  for (const c of chunks) extra += c.length;
  const out = new Uint8Array(bytes.length + extra);
  out.set(bytes.subarray(0, iend), 0);
  let p = iend;
  for (const c of chunks) { out.set(c, p); p += c.length; }
  out.set(bytes.subarray(iend), p);
  return out;
}

export function addPngTextChunk(bytes: Uint8Array, keyword: string, text: string): Uint8Array {
  return insertChunksBeforeIend(bytes, [buildITXtChunk(keyword, text)]);
}

/** Texts as they are; numbers and booleans as plain text; lists and objects as JSON. */
function valueText(v: PngMetaValue): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean' || typeof v === 'bigint') return String(v);
  return JSON.stringify(v);
}

const isEmpty = (v: unknown) => v === null || v === undefined || v === '';
const isAbsent = (v: unknown) => v === null || v === undefined;

const HEAD_KEYS = ['prompt', 'negative_prompt', 'model', 'size'] as const;
const NUMERIC_KEYS = ['steps', 'seed', 'cfg_scale'] as const;
const TAIL_KEYS = ['ref_images', 'aspect_ratio', 'resolution', 'taskType'] as const;
const KNOWN_KEYS = new Set<string>([...HEAD_KEYS, ...NUMERIC_KEYS, 'sampler', 'created_at', ...TAIL_KEYS]);

/** The (keyword, text) pairs that addImageMetadata writes, in file order. */
export function metadataEntries(metadata: PngImageMetadata): Array<[string, string]> {
  const out: Array<[string, string]> = [];
  for (const k of HEAD_KEYS) if (!isEmpty(metadata[k])) out.push([k, valueText(metadata[k])]);
  for (const k of NUMERIC_KEYS) if (!isAbsent(metadata[k])) out.push([k, valueText(metadata[k])]);
  if (!isEmpty(metadata.sampler)) out.push(['sampler', valueText(metadata.sampler)]);
  if (!isEmpty(metadata.created_at)) {
    const created = valueText(metadata.created_at);
    out.push(['created_at', created]);
    out.push(['Software', SOFTWARE_NAME]);
    out.push(['Description', `Generated by ${SOFTWARE_NAME} at ${created}`]);
  }
  for (const k of TAIL_KEYS) if (!isEmpty(metadata[k])) out.push([k, valueText(metadata[k])]);
  for (const k of Object.keys(metadata)) {
    if (KNOWN_KEYS.has(k)) continue;
    const v = metadata[k];
    if (isEmpty(v)) continue;
    out.push([k, valueText(v)]);
  }
  return out;
}

/** New bytes with the metadata written as iTXt chunks before IEND; the input is not changed. */
export function addImageMetadata(bytes: Uint8Array, metadata: PngImageMetadata): Uint8Array {
  if (!isPng(bytes)) {
    console.warn('[addImageMetadata] 非 PNG 格式，跳过元数据添加');
    return bytes;
  }
  const chunks = metadataEntries(metadata).map(([k, t]) => buildITXtChunk(k, t));
  return insertChunksBeforeIend(bytes, chunks);
}

function indexOfZero(bytes: Uint8Array, from: number, to: number): number {
  for (let i = from; i < to; i++) if (bytes[i] === 0) return i;
  return -1;
}

/** Texts of the tEXt and iTXt chunks; {} for non-PNG bytes; never throws on damage. */
export function readPngMetadata(bytes: Uint8Array): Record<string, string> {
  const result: Record<string, string> = {};
  if (!isPng(bytes)) return result;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const store = (keyword: string, text: string) => {
    const key = keyword === 'Software' ? 'software' : keyword === 'Description' ? 'description' : keyword;
    result[key] = text;
  };
  let off = 8;
  while (bytes.length - off >= 12) {
    const len = view.getInt32(off);
    if (len < 0 || off + 12 + len > bytes.length) break;
    const type = String.fromCharCode(bytes[off + 4], bytes[off + 5], bytes[off + 6], bytes[off + 7]);
    const start = off + 8;
    const end = start + len;
    if (type === 'IEND') break;
    if (type === 'tEXt') {
      const z = indexOfZero(bytes, start, end);
      if (z >= 0) store(decoder.decode(bytes.subarray(start, z)), decoder.decode(bytes.subarray(z + 1, end)));
    } else if (type === 'iTXt') {
      const z1 = indexOfZero(bytes, start, end);
      if (z1 >= 0) {
        const langStart = z1 + 3;
        const z2 = langStart <= end ? indexOfZero(bytes, langStart, end) : -1;
        const z3 = z2 >= 0 ? indexOfZero(bytes, z2 + 1, end) : -1;
        if (z3 >= 0) store(decoder.decode(bytes.subarray(start, z1)), decoder.decode(bytes.subarray(z3 + 1, end)));
      }
    }
    off = end + 4;
  }
  return result;
}
