// The page's gallery: a picture sent from it becomes a product or background picture, or a
// result card of its own.
import { App as AntApp } from 'antd';
import { GalleryBrowser } from '../../../kits/generation/gallerySlot';
import { FUSION_GALLERY_DIR, MAX_BACKGROUNDS, MAX_PRODUCTS, type FusionSlot } from '../state';
import type { FusionMemory } from '../memory';
import type { FusionSlots } from '../runs';

interface Props {
  rootPath: string;
  page: Pick<FusionMemory, 'products' | 'backgrounds' | 'setProducts' | 'setBackgrounds'>;
  setSlots: FusionSlots['setSlots'];
}

export function FusionGallery({ rootPath, page, setSlots }: Props) {
  const { message } = AntApp.useApp();
  const { products, backgrounds, setProducts, setBackgrounds } = page;
  return (
    <div style={{ height: '53vh', minHeight: 360 }}>
      <GalleryBrowser
        rootPath={rootPath || undefined}
        currentFunctionDir={FUSION_GALLERY_DIR}
        height="100%"
        onSendToReference={(url: string) => {
          if (products.length >= MAX_PRODUCTS) return void message.warning('商品图已达上限 8 张');
          setProducts([...products, url]);
          message.success('已添加到商品图');
        }}
        onSendToBrandRef={(url: string) => {
          if (backgrounds.length >= MAX_BACKGROUNDS) return void message.warning('背景图已达上限 20 张');
          setBackgrounds([...backgrounds, url]);
          message.success('已添加到背景图');
        }}
        onEditImage={(url: string, absolutePath?: string) => {
          const id = `edit-${Date.now()}-${Math.random().toString(36).slice(2, 6)}`;
          setSlots((cur: FusionSlot[]) => [...cur, { positionId: id, positionLabel: '图库导入', status: 'success', versions: [{ url, localPath: absolutePath, prompt: '' }], currentVersion: 0, prompt: '' }]);
          message.success('已添加到生成结果区');
        }}
      />
    </div>
  );
}
