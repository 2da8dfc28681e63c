// The right-click menu of a result card: the gallery's item menu for the card's file, with the
// library hand-offs done here and the card's own actions passed in.
import type { MenuProps } from 'antd';
import { galleryContextMenu } from '../gallery/galleryContextMenu';
import { sendToMaterials, sendToWorks } from '../../services/files/saveImage';
import { saveUrlToMaterials, saveUrlToWorks } from '../../services/files/fileSaver';
import type { GalleryEntry } from '../../services/gallery/listImages';
import { toast } from './toast';

export interface ResultItem {
  /** Saved file (absolute) or its gallery-relative path. */
  path: string;
  name: string;
  /** Display address; '' when there is nothing to send. */
  url: string;
  category: string;
}

type Send = (root: string, url: string, category: string) => Promise<string>;

/** How a card's picture reaches the two libraries. */
export interface LibrarySenders {
  material: Send;
  work: Send;
}

/** The gallery's copy of the file (the try-on road). */
export const GALLERY_SENDERS: LibrarySenders = { material: sendToMaterials, work: sendToWorks };
/** The file-saving services with their own download chain. */
export const FILE_SAVER_SENDERS: LibrarySenders = { material: saveUrlToMaterials, work: saveUrlToWorks };

export interface ResultMenuActions {
  rootPath: string;
  /** Defaults to the gallery senders. */
  senders?: LibrarySenders;
  /** Prefix of the page's log lines, e.g. "[融合]". */
  logTag?: string;
  onView?: () => void;
  onEditPrompt?: () => void;
  onRemove?: () => void;
}

const NOTHING_TO_SEND = '图片或店铺目录为空，无法发送';

export function resultItemMenu(item: ResultItem, a: ResultMenuActions): NonNullable<MenuProps['items']> {
  const entry: GalleryEntry = { id: item.path, path: item.path, name: item.name, url: item.url, category: item.category, tab: 'gallery', mediaType: 'image' };
  const send = async (kind: 'material' | 'work', category: string) => {
    if (!a.rootPath || !item.url) return toast('warning', NOTHING_TO_SEND);
    try {
      const senders = a.senders ?? GALLERY_SENDERS;
      await senders[kind](a.rootPath, item.url, category);
      toast('success', `${kind === 'material' ? '已发送到素材库' : '已发送到作品库'} - ${category}`);
    } catch (e) {
      console.warn(`${a.logTag ?? '[结果菜单]'} 发送失败:`, e);
      toast('error', kind === 'material' ? '发送素材库失败' : '发送作品库失败');
    }
  };
  return galleryContextMenu(entry, {
    tab: 'gallery',
    hasShop: Boolean(a.rootPath),
    onView: a.onView ? () => a.onView!() : undefined,
    onSendMaterial: (_, category, sub) => void send('material', sub ? `${category}/${sub}` : category),
    onSendWork: (_, category, sub) => void send('work', sub ? `${category}/${sub}` : category),
    onEditPrompt: a.onEditPrompt ? () => a.onEditPrompt!() : undefined,
    onDelete: a.onRemove
      ? () => {
          a.onRemove!();
          toast('success', '已从显示区移除');
        }
      : undefined,
  });
}
