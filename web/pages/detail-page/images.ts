// The page's product and brand images: picked, dropped or sent from the gallery, each turned into
// a PNG and staged under the shop; kept by the staged files' paths, they are read again on a new load.
import { fileToPngDataUrl } from '../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { useEffect } from 'react';
import { liveAddress } from '../../services/files/keptAddress';
import { toast } from '../../kits/generation/toast';
import { failureText } from '../../kits/generation/sets';
import { MAX_PRODUCT_IMAGES, PAGE_KEY, normalizeProductImages, type DetailPort, type DetailState } from './state';

async function toPageImage(file: File, root: string): Promise<string> {
  const dataUrl = await fileToPngDataUrl(file);
  return normalizeToPersistableUrl(dataUrl, await (await fetch(dataUrl)).blob(), root, PAGE_KEY);
}

/**
 * The photos and brand image as they serve now: those recorded by their shop path (a run shown
 * again, a set reopened) or by the file server's address of an earlier start are made today's
 * display addresses, whenever the page comes to hold one; those whose files are gone are left out.
 */
export function useImagesShownAgain(state: Pick<DetailState, 'productImages' | 'brandImageUrl'>, port: DetailPort, root: string): void {
  const held = [...state.productImages, state.brandImageUrl].filter(Boolean);
  const key = held.join('\n');
  useEffect(() => {
    if (!root || !held.length) return;
    let live = true;
    void Promise.all(held.map((a) => liveAddress(a, root))).then((now) => {
      const table = new Map(held.map((a, i) => [a, now[i] || null]));
      if (!live || held.every((a) => table.get(a) === a)) return;
      const shownOf = (u: string) => (table.has(u) ? table.get(u)! : u);
      port.set((s) => ({
        productImages: normalizeProductImages(s.productImages.map(shownOf).filter((u): u is string => u !== null)),
        brandImageUrl: shownOf(s.brandImageUrl) ?? '',
      }));
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root, key]);
}

const readFailed = (e: unknown) => toast('error', failureText(e, '图片读取失败'));

export function imageIntake(port: DetailPort, root: string) {
  const setProducts = (change: (list: string[]) => string[]) => port.set((s) => ({ productImages: normalizeProductImages(change(s.productImages)) }));
  return {
    setProducts,
    pickProduct: async (file: File, index: number) => {
      try {
        const url = await toPageImage(file, root);
        setProducts((list) => {
          const next = Array.from({ length: MAX_PRODUCT_IMAGES }, (_, i) => list[i] ?? '');
          next[index] = url;
          return next;
        });
      } catch (e) {
        readFailed(e);
      }
    },
    pickBrand: async (file: File) => {
      try {
        port.set({ brandImageUrl: await toPageImage(file, root) });
      } catch (e) {
        readFailed(e);
      }
    },
    /** Dropped image files fill the product list, then the empty brand slot. */
    dropFiles: async (files: File[]) => {
      const s = port.get();
      let list = s.productImages.filter(Boolean);
      let brand = s.brandImageUrl;
      for (const f of files) {
        const url = await toPageImage(f, root).catch((err) => (readFailed(err), ''));
        if (!url) continue;
        if (list.length < MAX_PRODUCT_IMAGES) list = [...list, url];
        else if (!brand) brand = url;
      }
      port.set({ productImages: normalizeProductImages(list), brandImageUrl: brand });
    },
    /** A gallery picture as a product image; with six filled the sixth is replaced. */
    sendToReference: (url: string) =>
      setProducts((list) => {
        const filled = list.filter(Boolean);
        return filled.length >= MAX_PRODUCT_IMAGES ? [...filled.slice(0, MAX_PRODUCT_IMAGES - 1), url] : [...filled, url];
      }),
  };
}
