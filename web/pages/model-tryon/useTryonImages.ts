// The product and model photos of the try-on page: kept in the session, filled by upload (or a
// replaced tile) and from the gallery, each list held to its limit.
import { useState } from 'react';
import { useStore } from '../../shell/store';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { useShownItemsAgain } from '../../services/files/useShownAgain';
import { TRYON_LIMITS } from '../../presets/tryon/options';
import { toast } from '../../kits/generation/toast';
import { MODELS_KEY, PRODUCTS_KEY, TRYON_PAGE, newImageId, productLimit, readImages, writeImages, type TryonImage } from './state';

type Role = TryonImage['role'];

const ROLE: Record<Role, { uploadAs: 'product' | 'style'; full: (n: number) => string; added: string; galleryName: string; galleryAdded: string }> = {
  product: { uploadAs: 'product', full: (n) => `商品图最多 ${n} 张`, added: '商品图已添加', galleryName: '图库参考图', galleryAdded: '已添加到商品图' },
  model: { uploadAs: 'style', full: (n) => `模特图最多 ${n} 张`, added: '模特图已添加', galleryName: '图库模特图', galleryAdded: '已添加到模特参考图' },
};

export function useTryonImages(pairingMode: string, modelSource: string) {
  const rootPath = useStore((st) => st.currentProject?.rootPath ?? '');
  const [products, setProducts] = useState<TryonImage[]>(() => readImages(PRODUCTS_KEY));
  const [models, setModels] = useState<TryonImage[]>(() => readImages(MODELS_KEY));
  useShownItemsAgain(products, rootPath, setProducts);
  useShownItemsAgain(models, rootPath, setModels);

  const kept = (key: string, set: (list: TryonImage[]) => void) => (list: TryonImage[]) => {
    set(list);
    writeImages(key, list);
  };
  const updateProducts = kept(PRODUCTS_KEY, setProducts);
  const updateModels = kept(MODELS_KEY, setModels);
  const productMax = productLimit(pairingMode);
  const modelMax = pairingMode === 'multi_product' ? (modelSource === 'none' ? 0 : 1) : TRYON_LIMITS.models;
  // uploads and the gallery fill up to the list's own limit; the pairing mode hides extra models
  const lists = {
    product: { images: products, max: productMax, update: updateProducts },
    model: { images: models, max: TRYON_LIMITS.models, update: updateModels },
  };

  const takeFiles = async (role: Role, files: File[], at?: number) => {
    const { images, max, update } = lists[role];
    const next = [...images];
    for (const file of files) {
      if (!file.type.startsWith('image/')) {
        toast('error', '只能上传图片文件');
        continue;
      }
      if (at === undefined && next.length >= max) {
        toast('warning', ROLE[role].full(max));
        break;
      }
      try {
        const r = await uploadReferenceImage(file, ROLE[role].uploadAs);
        if (!r.success) throw new Error(r.error || '上传失败');
        const url = await normalizeToPersistableUrl(r.image.url, file, rootPath, TRYON_PAGE);
        if (at !== undefined && next[at]) next[at] = { ...next[at], url, name: file.name };
        else next.push({ id: newImageId(role), url, name: file.name, role });
      } catch (e) {
        console.warn('[换装展示] 上传失败:', e);
        toast('error', at !== undefined ? '换图失败' : (e instanceof Error && e.message) || '上传失败');
        return;
      }
    }
    update(next.slice(0, max));
    toast('success', at !== undefined ? '图片已替换' : ROLE[role].added);
  };

  const fromGallery = (role: Role) => (url: string) => {
    const { images, max, update } = lists[role];
    if (images.length >= max) return toast('warning', ROLE[role].full(max));
    update([...images, { id: newImageId(role), url, name: ROLE[role].galleryName, role }]);
    toast('success', ROLE[role].galleryAdded);
  };
  const sendToProducts = fromGallery('product');
  const sendToModels = fromGallery('model');
  /** The reset empties both lists on screen; the session keys go with the page's memory. */
  const forget = () => {
    setProducts([]);
    setModels([]);
  };

  return { products, models, updateProducts, updateModels, productMax, modelMax, takeFiles, sendToProducts, sendToModels, forget };
}

export type TryonImages = ReturnType<typeof useTryonImages>;
