// The product and reference lists: files read as PNG and staged under the shop, pictures sent
// over from the gallery, and a whole set sent in its order.
import { fileToPngDataUrl } from '../../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../../services/files/stagingImageStore';
import { keptAddress } from '../../../services/files/keptAddress';
import { toast } from '../../../kits/generation/toast';
import { failureText } from '../../../kits/generation/sets';
import { MAX_PRODUCT_IMAGES, MAX_REFERENCE_IMAGES } from './submissions';
import type { WorkbenchState } from './workbenchState';

const STAGING_PAGE_KEY = 'detail-set-transform';

export type ImageListKind = 'product' | 'reference';

/** The staged file's address when the shop keeps one (stored by its path), else the PNG data itself. */
async function toPageImage(file: File, root: string): Promise<string> {
  const dataUrl = await fileToPngDataUrl(file);
  const staged = await normalizeToPersistableUrl(dataUrl, await (await fetch(dataUrl)).blob(), root, STAGING_PAGE_KEY);
  return keptAddress(staged) ? staged : dataUrl;
}

export function imageListActions(s: WorkbenchState) {
  const { config, root, productImages, referenceImages, setProductImages, setReferenceImages } = s;
  const setterOf = (which: ImageListKind) => (which === 'product' ? setProductImages : setReferenceImages);
  return {
    // A file that cannot be read drops only itself; the others of the pick are added in order.
    addImages: async (which: ImageListKind, files: File[]) => {
      const read = await Promise.allSettled(files.map((f) => toPageImage(f, root)));
      const urls = read.flatMap((r) => (r.status === 'fulfilled' ? [r.value] : []));
      for (const r of read) if (r.status === 'rejected') toast('error', failureText(r.reason, '图片读取失败'));
      if (urls.length) setterOf(which)((list) => [...list, ...urls].slice(0, which === 'product' ? MAX_PRODUCT_IMAGES : MAX_REFERENCE_IMAGES));
    },
    replaceImage: async (which: ImageListKind, index: number, file: File) => {
      try {
        const url = await toPageImage(file, root);
        setterOf(which)((list) => list.map((u, i) => (i === index ? url : u)));
      } catch (e) {
        toast('error', failureText(e, '图片读取失败'));
      }
    },
    removeImage: (which: ImageListKind, index: number) => setterOf(which)((list) => list.filter((_, j) => j !== index)),
    sendToProduct: (url: string) => {
      if (productImages.length >= MAX_PRODUCT_IMAGES) return;
      setProductImages((list) => [...list, url].slice(0, MAX_PRODUCT_IMAGES));
      toast('success', '已添加到商品图');
    },
    sendToReference: (url: string) => {
      if (referenceImages.length >= MAX_REFERENCE_IMAGES) return;
      setReferenceImages((list) => [...list, url].slice(0, MAX_REFERENCE_IMAGES));
      toast('success', config.referenceAddedMessage);
    },
    sendSetToReference: (urls: string[]) => {
      const usable = urls.filter((u) => typeof u === 'string' && u);
      if (usable.length === 0) return toast('warning', '套图内没有可用图片');
      const room = MAX_REFERENCE_IMAGES - referenceImages.length;
      if (room <= 0) return toast('warning', `${config.referenceLabel}已满，最多 20 张`);
      const taken = usable.slice(0, room);
      setReferenceImages((list) => [...list, ...taken]);
      toast('success', `已按顺序添加 ${taken.length} 张到${config.referenceLabel}`);
    },
  };
}

export type ImageListActions = ReturnType<typeof imageListActions>;
