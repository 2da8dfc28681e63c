// The product and background pictures: dropped or chosen files are read as PNG and kept where
// the page memory can find them again; pure-AI scenes take no background.
import { App as AntApp, Typography } from 'antd';
import { useStore } from '../../../shell/store';
import { fileToPngDataUrl } from '../../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../../services/files/stagingImageStore';
import { ImageGrid } from '../../../kits/generation/ImageGrid';
import { FUSION_STAGING_KEY, MAX_BACKGROUNDS, MAX_PRODUCTS } from '../state';
import type { FusionMemory, ListUpdate } from '../memory';
import { rejectionText } from '../../../services/rejectionText';

type Props = Pick<FusionMemory, 'products' | 'backgrounds' | 'setProducts' | 'setBackgrounds'> & { withBackgrounds: boolean };

const toPersistable = async (file: File) => {
  const dataUrl = await fileToPngDataUrl(file);
  return normalizeToPersistableUrl(dataUrl, file, useStore.getState().currentProject?.rootPath ?? '', FUSION_STAGING_KEY);
};

export function FusionImageInputs({ products, backgrounds, setProducts, setBackgrounds, withBackgrounds }: Props) {
  const { message } = AntApp.useApp();
  const intake = (list: string[], set: (update: ListUpdate) => void, max: number) => async (files: File[], replaceAt?: number) => {
    const file = files[0];
    if (!file) return;
    if (replaceAt === undefined && list.length >= max) return void message.warning(`最多 ${max} 张图片`);
    try {
      const url = await toPersistable(file);
      set((cur) => (replaceAt !== undefined ? cur.map((u, i) => (i === replaceAt ? url : u)) : [...cur, url].slice(0, max)));
    } catch (e) {
      message.error(rejectionText(e, '图片读取失败'));
    }
  };
  return (
    <>
      <div>
        <Typography.Text strong>商品图（{products.length}/8）</Typography.Text>
        <ImageGrid images={products} max={MAX_PRODUCTS} onChange={setProducts} onFiles={intake(products, setProducts, MAX_PRODUCTS)} testId="fusion-products" />
      </div>
      {withBackgrounds && (
        <div>
          <Typography.Text strong>背景|参考图（{backgrounds.length}/20）</Typography.Text>
          <ImageGrid images={backgrounds} max={MAX_BACKGROUNDS} onChange={setBackgrounds} onFiles={intake(backgrounds, setBackgrounds, MAX_BACKGROUNDS)} testId="fusion-backgrounds" />
        </div>
      )}
    </>
  );
}
