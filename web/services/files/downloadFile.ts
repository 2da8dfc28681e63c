// The one download road from a result address to bytes: inline data, the page's own fetch,
// the host's native download, the service's image proxy, an image already on the page.
import { invoke, isDesktopShell } from '../hostKit';
import { sessionHeaders } from '../../shell/session';
import { getDesktopApiBase } from '../../shell/settings';
import { imageCanvas } from './canvasImage';
import { downloadGate } from './gate';
import { IMAGE_MIME, detectImageFormat, isKnownMediaSignature } from './mediaSignature';

const isHttp = (u: string) => /^https?:\/\//i.test(u);

export function base64ToBytes(b64: string): Uint8Array {
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let bin = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) {
    bin += String.fromCharCode.apply(null, bytes.subarray(i, i + step) as unknown as number[]);
  }
  return btoa(bin);
}

/** Bytes of a data URL (base64 or percent-encoded payload). */
export function dataUrlToBytes(url: string): Uint8Array {
  const comma = url.indexOf(',');
  if (comma < 0) throw new Error('invalid data URL');
  const head = url.slice(0, comma);
  const payload = url.slice(comma + 1);
  if (/;base64/i.test(head)) return base64ToBytes(payload.replace(/\s+/g, ''));
  return new TextEncoder().encode(decodeURIComponent(payload));
}

export async function fetchWithTimeout(url: string, ms: number, init: RequestInit = {}): Promise<Response> {
  const ctrl = new AbortController();
  const timer = setTimeout(() => ctrl.abort(), ms);
  try {
    return await fetch(url, { ...init, signal: ctrl.signal });
  } finally {
    clearTimeout(timer);
  }
}

async function fetchMedia(url: string, ms: number): Promise<Uint8Array | null> {
  const res = await fetchWithTimeout(url, ms, { mode: 'cors' });
  if (!res.ok) return null;
  const bytes = new Uint8Array(await res.arrayBuffer());
  return isKnownMediaSignature(bytes) ? bytes : null;
}

function nativeAnswerToBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  if (typeof answer === 'string') {
    const comma = answer.startsWith('data:') ? answer.indexOf(',') : -1;
    return base64ToBytes(comma >= 0 ? answer.slice(comma + 1) : answer);
  }
  throw new Error('download_bytes 返回了无法识别的类型');
}

export async function pageImageBytes(url: string): Promise<Uint8Array | null> {
  if (typeof document === 'undefined') return null;
  const img = Array.from(document.images).find((el) => el.src === url || el.currentSrc === url);
  if (!img || !img.naturalWidth || !img.naturalHeight) return null;
  const canvas = imageCanvas(img);
  if (!canvas) return null;
  const blob = await new Promise<Blob | null>((resolve) => {
    try {
      canvas.toBlob(resolve, 'image/png');
    } catch {
      resolve(null); // a tainted canvas refuses to encode
    }
  });
  return blob ? new Uint8Array(await blob.arrayBuffer()) : null;
}

/** Bytes of a result address; the first route that yields media bytes wins. */
export async function downloadFile(url: string, allowNative = true): Promise<Uint8Array> {
  const text = String(url ?? '');
  // 1. inline data
  if (text.startsWith('data:')) {
    try {
      return dataUrlToBytes(text);
    } catch {
      /* fall through */
    }
  }
  const http = isHttp(text);
  // 2. bare base64 (counts only when it decodes to a known media file)
  if (!http && !text.startsWith('data:')) {
    const rest = text.replace(/^\//, '').trim();
    try {
      let decoded: Uint8Array | null = null;
      if (rest && /^[A-Za-z0-9+/=]+$/.test(rest)) decoded = base64ToBytes(rest);
      else if (/^[A-Za-z0-9+/=\s]+$/.test(text) && text.trim()) decoded = base64ToBytes(text.replace(/\s+/g, ''));
      if (decoded && isKnownMediaSignature(decoded)) return decoded;
    } catch {
      /* fall through */
    }
  }
  // 3. the page's own fetch: relative addresses and the page's own origin
  const origin = typeof location !== 'undefined' ? location.origin : '';
  if (!http || (origin && text.startsWith(origin))) {
    try {
      const bytes = await downloadGate.run(() => fetchMedia(text, 10000));
      if (bytes) return bytes;
    } catch {
      /* fall through */
    }
  }
  // 4. the host's native download
  if (http && allowNative && isDesktopShell()) {
    try {
      const bytes = await downloadGate.run(async () => {
        const answer = await invoke<unknown>('download_bytes', { url: text });
        const b = nativeAnswerToBytes(answer);
        if (b.length === 0) throw new Error('download_bytes 返回空数据');
        if (!isKnownMediaSignature(b)) throw new Error('download_bytes 返回的不是媒体文件');
        return b;
      });
      return bytes;
    } catch (e) {
      console.warn('[downloadFile] 原生下载失败，尝试代理:', e instanceof Error ? e.message : String(e));
    }
  }
  // 5. the service's image proxy
  if (http && allowNative) {
    const base = isDesktopShell() ? getDesktopApiBase() : '';
    const proxyUrl = `${base}/api/v1/proxy/proxy-image?url=${encodeURIComponent(text)}`;
    try {
      const bytes = await downloadGate.run(async () => {
        const res = await fetchWithTimeout(proxyUrl, 30000, { mode: 'cors', headers: sessionHeaders() });
        if (!res.ok) {
          console.warn('[downloadFile] 代理返回非200:', res.status, text.slice(0, 60));
          return null;
        }
        const b = new Uint8Array(await res.arrayBuffer());
        return isKnownMediaSignature(b) ? b : null;
      });
      if (bytes) return bytes;
    } catch (e) {
      console.warn('[downloadFile] 代理下载异常:', e instanceof Error ? e.message : String(e));
    }
  }
  // 6. an image already shown on the page
  try {
    const bytes = await pageImageBytes(text);
    if (bytes && isKnownMediaSignature(bytes)) return bytes;
  } catch {
    /* fall through */
  }
  // 7. a plain cross-origin fetch when native routes are not allowed
  if (!allowNative && http) {
    try {
      const bytes = await fetchMedia(text, 10000);
      if (bytes) return bytes;
    } catch {
      /* fall through */
    }
  }
  throw new Error('图片下载失败（所有方式均不可用）: ' + text.slice(0, 80));
}

/** Bytes of an address and an object address typed by their signature, for display. */
export async function downloadForDisplay(url: string): Promise<{ displayUrl: string; imageData: Uint8Array }> {
  const imageData = await downloadFile(url);
  const type = IMAGE_MIME[detectImageFormat(imageData)];
  const displayUrl = URL.createObjectURL(new Blob([imageData as BlobPart], { type }));
  return { displayUrl, imageData };
}
