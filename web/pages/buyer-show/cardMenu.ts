// The right-click menu of a buyer-show result card: the gallery's own item menu built for the
// card (view, store into the libraries, edit prompt, delete), then the card's own two actions.
import type { MenuProps } from 'antd';
import { galleryContextMenu } from '../../kits/gallery/galleryContextMenu';
import type { GalleryEntry } from '../../services/gallery/listImages';
import { saveToMaterial, saveToWork } from '../../services/files/saveImage';
import { BUYER_DIR, type BuyerCard } from './generation';
import { priceLabel, type ShownPrice } from '../../kits/generation/priceLabel';

type MenuItems = NonNullable<MenuProps['items']>;
type Notify = (kind: 'success' | 'error', text: string) => void;

export interface BuyerCardMenuDeps {
  root: string;
  /** The address the card shows (its saved file or the downloaded result). */
  imageUrl: string;
  onView: () => void;
  onEditPrompt: () => void;
  onDelete: () => void;
  onRegenerate: () => void;
  /** What one card's regeneration charges. */
  regeneratePrice: number | ShownPrice;
  onCopyPrompt: () => void;
  notify: Notify;
  store?: { material: typeof saveToMaterial; work: typeof saveToWork };
}

/** The card as the gallery menu sees an entry of the page's own folder. */
export function cardEntry(card: BuyerCard, imageUrl: string): GalleryEntry {
  return {
    id: card.id,
    path: card.localPath ?? '',
    name: card.title,
    url: imageUrl,
    mediaType: 'image',
    category: BUYER_DIR,
    tab: 'gallery',
    originalFilePath: card.localPath,
  };
}

const LIBRARIES = {
  material: { done: '已发送到素材库 - ', failed: '发送素材库失败' },
  work: { done: '已发送到作品库 - ', failed: '发送作品库失败' },
} as const;

export function buyerCardMenu(card: BuyerCard, deps: BuyerCardMenuDeps): MenuItems {
  const store = deps.store ?? { material: saveToMaterial, work: saveToWork };
  const send = async (kind: keyof typeof LIBRARIES, category: string, sub?: string) => {
    if (!deps.imageUrl || !deps.root) {
      deps.notify('error', '图片或店铺目录为空，无法发送');
      return;
    }
    try {
      await store[kind](deps.root, deps.imageUrl, category, sub);
      deps.notify('success', LIBRARIES[kind].done + category);
    } catch (e) {
      console.warn('[BuyerShow] 发送失败:', e);
      deps.notify('error', LIBRARIES[kind].failed);
    }
  };
  const ok = card.status === 'success' && !!deps.imageUrl;
  const items = galleryContextMenu(cardEntry(card, deps.imageUrl), {
    hasShop: !!deps.root,
    onView: deps.onView,
    onSendMaterial: (_e, category, sub) => void send('material', category, sub),
    onSendWork: (_e, category, sub) => void send('work', category, sub),
    onEditPrompt: deps.onEditPrompt,
    onDelete: deps.onDelete,
  }).map((item) => (item && 'key' in item && item.key === 'view' ? { ...item, disabled: !ok } : item));
  return [
    ...items,
    { type: 'divider', key: 'divider-card' },
    { key: 'regen', label: priceLabel('重生成', deps.regeneratePrice), onClick: deps.onRegenerate },
    { key: 'copy', label: '复制提示词', onClick: deps.onCopyPrompt },
  ];
}
