// The per-entry context menu, shared by the gallery panel and the result grids of other pages:
// a page passes the callbacks it supports, and the items of the others are disabled or left out.
import type { MenuProps } from 'antd';
import { FUNCTION_REGISTRY } from '../../services/files/functionRegistry';
import type { GalleryEntry } from '../../services/gallery/listImages';
import { MATERIAL_CATEGORIES, VIDEO_SETS_VIEW, WORK_CATEGORIES } from './galleryConstants';
import { RESOLUTION_PRESETS, batchCostLabel } from './tools/imageTools';

type MenuItems = NonNullable<MenuProps['items']>;
type MenuItem = MenuItems[number];

export interface GalleryMenuOptions {
  tab?: string;
  selectedCategory?: string;
  hasShop?: boolean;
  /** The entries selected in the panel (several selected changes a few labels and actions). */
  selectedEntries?: GalleryEntry[];
  materialSubdirs?: Record<string, string[]>;
  workSubdirs?: Record<string, string[]>;
  inpaintEnabled?: boolean;
  whiteBgEnabled?: boolean;
  inpaintCost?: string;
  whiteBgCost?: string;
  whiteBgUnitCost?: number;
  silentMode?: boolean;
  keepShortEdge?: boolean;

  onView?: (entry: GalleryEntry) => void;
  onOpenLocation?: (entry: GalleryEntry) => void;
  onSendToVideoEditor?: (entry: GalleryEntry) => void;
  onSendMaterial?: (entry: GalleryEntry, category: string, sub?: string) => void;
  onSendWork?: (entry: GalleryEntry, category: string, sub?: string) => void;
  onSendToGallery?: (entries: GalleryEntry[], kind: string) => void;
  onSendToReference?: (entry: GalleryEntry) => void;
  onSendToBrandRef?: (entry: GalleryEntry) => void;
  onConvert?: (entry: GalleryEntry, width: number, height: number) => void;
  onConvertCustom?: (entry: GalleryEntry) => void;
  onToggleKeepShortEdge?: () => void;
  onEditImage?: (entry: GalleryEntry) => void;
  onInpaint?: (entry: GalleryEntry) => void;
  onInpaintDisabled?: () => void;
  onWhiteBg?: (entries: GalleryEntry[]) => void;
  onSendToPostProcess?: (entry: GalleryEntry) => void;
  onLoadToEditor?: (entry: GalleryEntry) => void;
  onLoadVideoSet?: (entry: GalleryEntry) => void;
  onEditPrompt?: (entry: GalleryEntry) => void;
  onDelete?: (entry: GalleryEntry) => void;
}

interface DirNode {
  name: string;
  path: string;
  children: DirNode[];
}

/** "a", "a/b", "a/b/c", "d" -> a tree, at most three levels, names sorted. */
export function subdirTree(paths: string[], depth = 3): DirNode[] {
  const roots: DirNode[] = [];
  const byPath = new Map<string, DirNode>();
  for (const raw of [...paths].sort()) {
    const parts = raw.replace(/\\/g, '/').split('/').filter(Boolean);
    if (parts.length === 0 || parts.length > depth) continue;
    let level = roots;
    for (let i = 0; i < parts.length; i++) {
      const path = parts.slice(0, i + 1).join('/');
      let node = byPath.get(path);
      if (!node) {
        node = { name: parts[i], path, children: [] };
        byPath.set(path, node);
        level.push(node);
        level.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
      }
      level = node.children;
    }
  }
  return roots;
}

function libraryMenu(
  key: string,
  label: string,
  categories: readonly string[],
  subdirs: Record<string, string[]> | undefined,
  pick: (category: string, sub?: string) => void,
): MenuItem {
  const nodeItems = (category: string, nodes: DirNode[], prefix: string): MenuItems =>
    nodes.map((n): MenuItem =>
      n.children.length
        ? {
            key: `${prefix}/${n.path}`,
            label: n.name,
            children: [{ key: `${prefix}/${n.path}/(root)`, label: `${n.name}（根）`, onClick: () => pick(category, n.path) }, ...nodeItems(category, n.children, prefix)],
          }
        : { key: `${prefix}/${n.path}`, label: n.name, onClick: () => pick(category, n.path) },
    );
  return {
    key,
    label,
    children: categories.map((category): MenuItem => {
      const tree = subdirTree(subdirs?.[category] ?? []);
      const k = `${key}:${category}`;
      if (tree.length === 0) return { key: k, label: category, onClick: () => pick(category) };
      return { key: k, label: category, children: [{ key: `${k}/(root)`, label: `${category}（根）`, onClick: () => pick(category) }, ...nodeItems(category, tree, k)] };
    }),
  };
}

/** The menu items of one entry; each item carries its own click handler. */
export function galleryContextMenu(entry: GalleryEntry, o: GalleryMenuOptions = {}): MenuItems {
  const audio = entry.mediaType === 'audio';
  const selected = o.selectedEntries ?? [];
  const several = selected.length > 1;
  const groups: MenuItems[] = [];

  const first: MenuItems = [];
  if (o.onView) first.push({ key: 'view', label: '查看大图', onClick: () => o.onView!(entry) });
  if (o.hasShop && o.onOpenLocation) first.push({ key: 'open-file-location', label: '打开文件位置', onClick: () => o.onOpenLocation!(entry) });
  if ((entry.mediaType === 'video' || audio) && o.onSendToVideoEditor)
    first.push({ key: 'send-to-video-editor', label: audio ? '添加为口播音频' : '添加到编辑区', onClick: () => o.onSendToVideoEditor!(entry) });
  groups.push(first);

  const libraries: MenuItems = [];
  if (o.onSendMaterial) libraries.push(libraryMenu('send-material', '存入素材库', MATERIAL_CATEGORIES, o.materialSubdirs, (c, s) => o.onSendMaterial!(entry, c, s)));
  if (o.onSendWork) libraries.push(libraryMenu('send-work', '存入作品库', WORK_CATEGORIES, o.workSubdirs, (c, s) => o.onSendWork!(entry, c, s)));
  if (o.onSendToGallery && o.tab === 'gallery' && o.selectedCategory !== VIDEO_SETS_VIEW) {
    const targets = several ? selected : [entry];
    libraries.push({
      key: 'send-to-gallery',
      label: `发送到其他功能图目录${several ? ` (${selected.length}张)` : ''}`,
      children: FUNCTION_REGISTRY.filter((r) => r.galleryDir !== entry.category).map((r) => ({
        key: `send-to-gallery:${r.galleryDir}`,
        label: r.label,
        onClick: () => o.onSendToGallery!(targets, r.galleryDir),
      })),
    });
  }
  groups.push(libraries);

  if (!audio) {
    groups.push([
      { key: 'send-reference', label: '添加商品图', disabled: !o.onSendToReference, onClick: () => o.onSendToReference?.(entry) },
      { key: 'send-brand-ref', label: '发送到参考图2', disabled: !o.onSendToBrandRef, onClick: () => o.onSendToBrandRef?.(entry) },
    ]);
  }

  const tools: MenuItems = [];
  if (o.onConvert) {
    tools.push({
      key: 'convert-resolution',
      label: '转换分辨率',
      children: [
        ...RESOLUTION_PRESETS.map(
          (p): MenuItem => ({
            key: `convert:${p.ratio}`,
            label: `${p.ratio}  ${p.hint}`,
            children: p.sizes.map(([w, h]) => ({ key: `convert:${p.ratio}:${w}x${h}`, label: `${w}×${h}`, onClick: () => o.onConvert!(entry, w, h) })),
          }),
        ),
        { key: 'convert:custom', label: '自定义…', disabled: !o.onConvertCustom, onClick: () => o.onConvertCustom?.(entry) },
        { key: 'convert:keep-short-edge', label: `${o.keepShortEdge === false ? '☐' : '☑'} 保最短边`, onClick: () => o.onToggleKeepShortEdge?.() },
      ],
    });
  }
  if (!audio) {
    tools.push({ key: 'edit-image', label: '编辑图片', disabled: !o.onEditImage, onClick: () => o.onEditImage?.(entry) });
    if (o.onInpaint || o.onInpaintDisabled) {
      tools.push({
        key: 'send-inpaint',
        label: `局部重绘（${o.inpaintCost ?? '? 珀币'}）`,
        onClick: () => (o.inpaintEnabled !== false && o.onInpaint ? o.onInpaint(entry) : o.onInpaintDisabled?.()),
      });
    }
    if (o.onWhiteBg) {
      const targets = several ? selected : [entry];
      tools.push({
        key: 'whitebg-group',
        label: several ? `生成白底图 (${selected.length}张 · ${batchCostLabel(selected.length, o.whiteBgUnitCost ?? 0)})` : `生成白底图（${o.whiteBgCost ?? '? 珀币'}）`,
        disabled: o.whiteBgEnabled === false,
        onClick: () => o.onWhiteBg!(targets),
      });
    }
    tools.push({ key: 'send-postprocess', label: '发送到后期处理', disabled: !o.onSendToPostProcess, onClick: () => o.onSendToPostProcess?.(entry) });
  }
  groups.push(tools);

  const hand: MenuItems = [];
  if (entry.setGroupId && entry.setKind !== 'video_set' && o.onLoadToEditor) hand.push({ key: 'load-to-editor', label: '加载到编辑区', onClick: () => o.onLoadToEditor!(entry) });
  if (entry.setKind === 'video_set' && o.onLoadVideoSet) hand.push({ key: 'load-video-set', label: '加载视频套装到编辑区', onClick: () => o.onLoadVideoSet!(entry) });
  if (o.onEditPrompt) hand.push({ key: 'edit-prompt', label: '编辑提示词', onClick: () => o.onEditPrompt!(entry) });
  groups.push(hand);

  if (o.onDelete) groups.push([{ key: 'delete', label: '删除', danger: true, onClick: () => o.onDelete!(entry) }]);

  const out: MenuItems = [];
  for (const g of groups.filter((g) => g.length > 0)) {
    if (out.length) out.push({ type: 'divider', key: `divider-${out.length}` });
    out.push(...g);
  }
  return out;
}
