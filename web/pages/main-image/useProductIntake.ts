// The product picture: picked, dropped or sent from the gallery, staged so it survives a
// reload, and taken only if the page has not started over meanwhile.

import { useState } from 'react';
import { useReferenceImageStore, useStore } from '../../shell/store';
import { rejectionText } from '../../services/rejectionText';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { sameRound } from '../../kits/generation/resetRounds';
import { withProductImage } from './edits';
import { EXTERNAL_PRODUCT_IMAGE_KEY, POLL_PAGE, STAGING_PAGE_KEY, type MainImageMemory } from './state';
import { toast } from './toast';

const stage = (url: string, blob: Blob | null) =>
  normalizeToPersistableUrl(url, blob, useStore.getState().currentProject?.rootPath ?? '', STAGING_PAGE_KEY);

export function useProductIntake({ setState, setProduct }: MainImageMemory) {
  const [processing, setProcessing] = useState(false);
  const addReference = useReferenceImageStore((s) => s.addReference);

  const takeProductUrl = (url: string, id: string) => setState((s) => withProductImage(s, url, id));

  const takeFile = async (file: File) => {
    if (!file.type.startsWith('image/')) {
      toast('error', '请选择图片文件');
      return;
    }
    const stillShown = sameRound(POLL_PAGE);
    setProcessing(true);
    try {
      const intake = await uploadReferenceImage(file, 'product');
      // the intake has already shown its own message for a refused picture
      if (!intake.success) return;
      let url = intake.image.url;
      try {
        url = await stage(url, await (await fetch(url)).blob());
      } catch (e) {
        console.warn('[MainImage] 商品图暂存失败，使用原图数据:', e);
      }
      if (!stillShown()) return;
      takeProductUrl(url, intake.image.id);
      toast('success', '商品图已载入');
    } catch (e) {
      toast('error', rejectionText(e, '上传失败'));
    } finally {
      setProcessing(false);
    }
  };

  const takeDroppedUrls = async (urls: string[]) => {
    for (const u of urls) {
      try {
        const blob = await (await fetch(u)).blob();
        if (!blob.type.startsWith('image/')) continue;
        await takeFile(new File([blob], u.split('/').pop() || 'product.png', { type: blob.type }));
        return;
      } catch (e) {
        console.warn('[MainImage] 拖入地址读取失败:', u, e);
      }
    }
    toast('error', '请选择图片文件');
  };

  const takeFromGallery = async (url: string) => {
    const persistable = await stage(url, null);
    try {
      sessionStorage.setItem(EXTERNAL_PRODUCT_IMAGE_KEY, persistable);
    } catch {
      /* ignored */
    }
    const id = 'gallery-' + Date.now();
    addReference({ id, url: persistable, type: 'product', weight: 1, rawMatch: '![ref](' + persistable + ')' });
    takeProductUrl(persistable, id);
    toast('success', '商品图已载入');
  };

  const removeImage = () => setProduct({ image: null, analysis: null, sellingPoints: [] });

  return { processing, clearProcessing: () => setProcessing(false), takeFile, takeDroppedUrls, takeFromGallery, removeImage };
}
