// The page's product and brand images: picked, dropped or sent from the gallery, each turned into
// a PNG and staged under the shop; kept by the staged files' paths, they are read again on a new load.
import { fileToPngDataUrl } from '../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { useShownAgain } from '../../services/files/useShownAgain';
import { toast } from '../../kits/generation/toast';
import { failureText } from '../../kits/generation/sets';
import { MAX_PRODUCT_IMAGES, PAGE_KEY, normalizeProductImages, type DetailPort, type DetailState } from './state';

async function toPageImage(file: File, root: string): Promise<string> {
  const dataUrl = await fileToPngDataUrl(file);
  return normalizeToPersistableUrl(dataUrl, await (await fetch(dataUrl)).blob(), root, PAGE_KEY);
}

/** As the page opens: the stored pictures that are shop files are shown again; those whose files are gone are left out. */
export function useImagesShownAgain(state: Pick<DetailState, 'productImages' | 'brandImageUrl'>, port: DetailPort, root: string): void {
  useShownAgain([...state.productImages, state.brandImageUrl], root, (shownOf) =>
    port.set((s) => ({
      productImages: normalizeProductImages(s.productImages.map(shownOf).filter((u): u is string => u !== null)),
      brandImageUrl: shownOf(s.brandImageUrl) ?? '',
    })),
  );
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
