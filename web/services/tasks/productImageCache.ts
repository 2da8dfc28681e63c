// Uploaded product images by content, so an expired upload address can be uploaded again
// from the original picture.
import { del, get, set } from 'idb-keyval';

export interface CachedProductImage {
  contentHash: string;
  dataUrl: string;
  cosUrl: string;
  savedAt: number;
  lastSeenAt: number;
  hits: number;
}

const hashKey = (h: string) => 'productImg:hash:' + h;
const urlKey = (u: string) => 'productImg:cosUrl:' + u;

function djb2(text: string): string {
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) + text.charCodeAt(i)) | 0;
  return (h >>> 0).toString(16) + '-' + text.length;
}

export async function contentHash(dataUrl: string): Promise<string> {
  try {
    const subtle = globalThis.crypto?.subtle;
    if (!subtle) return djb2(dataUrl);
    const digest = await subtle.digest('SHA-256', new TextEncoder().encode(dataUrl));
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  } catch {
    return djb2(dataUrl);
  }
}

export async function cacheProductImage(dataUrl: string, cosUrl: string): Promise<void> {
  try {
    const h = await contentHash(dataUrl);
    const prev = (await get(hashKey(h))) as CachedProductImage | undefined;
    const now = Date.now();
    await set(hashKey(h), {
      contentHash: h,
      dataUrl,
      cosUrl,
      savedAt: prev?.savedAt ?? now,
      lastSeenAt: now,
      hits: (prev?.hits ?? 0) + 1,
    } satisfies CachedProductImage);
    await set(urlKey(cosUrl), h);
  } catch (e) {
    console.warn('[productImageCache] cacheProductImage failed:', e);
  }
}

export async function getCachedProductImageByCosUrl(cosUrl: string): Promise<CachedProductImage | null> {
  try {
    const h = (await get(urlKey(cosUrl))) as string | undefined;
    if (!h) return null;
    const rec = (await get(hashKey(h))) as CachedProductImage | undefined;
    if (!rec) {
      await del(urlKey(cosUrl));
      return null;
    }
    return rec;
  } catch (e) {
    console.warn('[productImageCache] getCachedProductImageByCosUrl failed:', e);
    return null;
  }
}
