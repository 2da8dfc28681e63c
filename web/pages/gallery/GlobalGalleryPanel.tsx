// The file browser of the current shop that every generation page embeds and the library
// pages show full size: tabs and categories, sub-folders, sets as one card, per-image actions,
// imports, folders, drag and drop, and the image tools.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { App as AntApp, Button, Input, Modal, Select, Space, Tabs, Tooltip, Typography } from 'antd';
import { useNavigate } from 'react-router-dom';
import { apiClient } from '../../shell/apiClient';
import { useStore } from '../../shell/store';
import { downloadFile } from '../../services/files/downloadFile';
import { openGalleryFileLocation } from '../../services/files/fileLocation';
import { GALLERY_DIR_TO_LABEL } from '../../services/files/functionRegistry';
import { detectImageFormat } from '../../services/files/mediaSignature';
import { saveToWork, sendToMaterials } from '../../services/files/saveImage';
import type { GalleryEntry } from '../../services/gallery/listImages';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { getDefaultFeatureTemplateId, listFeatureTemplates } from '../../services/templates/featureTemplateStore';
import { EditPromptModal } from './EditPromptModal';
import { ExtraPathsModal } from './ExtraPathsModal';
import { GalleryGrid } from './GalleryGrid';
import { useFloatingMenu, type MenuItems } from './floatingMenu';
import { MediaPreview } from './MediaPreview';
import { SetPreviewModal } from './SetPreviewModal';
import { deleteEntry, deleteMessage, folderTileTarget, imageSetNoun, type PanelEntry, placeEntries, placeMessage } from './galleryActions';
import {
  ALL,
  MATERIAL_CATEGORIES,
  TAB_LABELS,
  VIDEO_SETS_VIEW,
  VIDEO_SET_CATEGORY_LABEL,
  WORK_CATEGORIES,
  categoryOptions,
  folderNameProblem,
  initialCategory,
  quoted,
  readExtraPaths,
  readSilentMode,
  setLoadRoute,
  writeExtraPaths,
  writeSilentMode,
  type PanelTab,
} from './galleryConstants';
import { galleryContextMenu, type GalleryMenuOptions } from './galleryContextMenu';
import { getGalleryFiles, lastName, trimPath } from './galleryFiles';
import { InpaintModal } from './inpaint/InpaintModal';
import { MetadataModal } from './tools/MetadataModal';
import { ResolutionCustomModal } from './tools/ResolutionCustomModal';
import { WhiteBgModal } from './tools/WhiteBgModal';
import { convertEntryImage, entryDisplayUrl, type ConvertResult } from './tools/convertImage';
import { composeWhiteBgPrompt, costLabel, silentTemplate, WHITE_BG_FEATURE_KEY } from './tools/imageTools';
import { SILENT_WAIT_MS, saveWhiteBgSilently, submitWhiteBg, waitWhiteBg, whiteBgSubmission } from './tools/whiteBackground';
import { inpaintPriceSubmission } from './inpaint/inpaintPlan';
import { useGalleryImages } from './useGalleryImages';

export interface GlobalGalleryPanelProps {
  rootPath?: string;
  activeTab?: PanelTab;
  lockedTab?: PanelTab;
  currentFunctionDir?: string;
  defaultCategory?: string;
  height?: number | string;
  onSendToReference?: (url: string) => void;
  onSendToBrandRef?: (url: string) => void;
  onSendToBrandRefBatch?: (urls: string[]) => void;
  onSendToPostProcess?: (url: string) => void;
  onEditImage?: (url: string, absolutePath?: string) => void;
  onSendToVideoEditor?: (entry: GalleryEntry) => void;
  onLoadVideoSet?: (entry: GalleryEntry) => void;
  enableVideoSetVirtualCategory?: boolean;
}


const errText = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : String(e));

/** A set card acts on its cover file for the file tools. */
function coverOf(entry: GalleryEntry): GalleryEntry {
  if (!entry.setKind) return entry;
  return { ...entry, name: lastName(entry.path), setKind: undefined, setImages: undefined, setGroupId: undefined };
}

function optionsFor(tab: PanelTab, defaultCategory: string | undefined, currentFunctionDir: string | undefined, withVideoSets: boolean): string {
  const values = categoryOptions(tab, withVideoSets).map((o) => o.value);
  const preferred = initialCategory(tab, defaultCategory, currentFunctionDir);
  return values.includes(preferred) || tab === 'other' ? preferred : tab === 'gallery' && currentFunctionDir && values.includes(currentFunctionDir) ? currentFunctionDir : ALL;
}

export function GlobalGalleryPanel(props: GlobalGalleryPanelProps) {
  const { message, modal } = AntApp.useApp();
  const navigate = useNavigate();
  const currentProject = useStore((s) => s.currentProject);
  const drawingModel = useStore((s) => s.selectedDrawingModel);
  const root = props.rootPath ?? currentProject?.rootPath ?? '';
  const withVideoSets = !!props.enableVideoSetVirtualCategory;

  const [tab, setTab] = useState<PanelTab>(props.lockedTab ?? props.activeTab ?? 'gallery');
  const [category, setCategory] = useState(() => optionsFor(tab, props.defaultCategory, props.currentFunctionDir, withVideoSets));
  const [subPaths, setSubPaths] = useState<Record<string, string>>({});
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const [search, setSearch] = useState('');
  const [extraPaths, setExtraPaths] = useState<string[]>(readExtraPaths);
  const [keepShortEdge, setKeepShortEdge] = useState(true);
  const [silent, setSilent] = useState(readSilentMode);
  const [switches, setSwitches] = useState({ inpaint: true, whiteBg: true });
  const [materialSubdirs, setMaterialSubdirs] = useState<Record<string, string[]>>({});
  const [workSubdirs, setWorkSubdirs] = useState<Record<string, string[]>>({});
  const floating = useFloatingMenu();
  const { openMenu } = floating;

  const [preview, setPreview] = useState<GalleryEntry | null>(null);
  const [setPreviewEntry, setSetPreviewEntry] = useState<GalleryEntry | null>(null);
  const [metadataEntry, setMetadataEntry] = useState<GalleryEntry | null>(null);
  const [editPromptEntry, setEditPromptEntry] = useState<GalleryEntry | null>(null);
  const [customConvert, setCustomConvert] = useState<GalleryEntry | null>(null);
  const [whiteBgEntries, setWhiteBgEntries] = useState<GalleryEntry[] | null>(null);
  const [inpaint, setInpaint] = useState<{ url: string; path: string } | null>(null);
  const [pathsOpen, setPathsOpen] = useState(false);
  const [createOpen, setCreateOpen] = useState(false);
  const [createName, setCreateName] = useState('');
  const [createError, setCreateError] = useState('');
  const [renaming, setRenaming] = useState<{ folder: GalleryEntry; value: string; error: string } | null>(null);
  const [urlImport, setUrlImport] = useState<{ value: string } | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  // A library page that fixes the tab can change it.
  useEffect(() => {
    if (props.lockedTab && props.lockedTab !== tab) switchTab(props.lockedTab);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.lockedTab]);

  const listingExtra = tab === 'other' && category !== ALL ? [category] : extraPaths;
  const { entries, loading, reload } = useGalleryImages(root, tab, category, listingExtra, subPaths);

  const visible = useMemo(() => {
    const q = search.trim().toLowerCase();
    if (!q) return entries;
    return entries.filter((e) => e.name.toLowerCase().includes(q) || String(e.category ?? '').toLowerCase().includes(q));
  }, [entries, search]);
  const selectedEntries = useMemo(() => visible.filter((e) => selected.has(e.id) && !e.isDir), [visible, selected]);

  // The open set preview follows the reloaded listing (a member taken out disappears).
  useEffect(() => {
    setSetPreviewEntry((open) => (open ? entries.find((e) => e.id === open.id) ?? null : open));
  }, [entries]);

  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const reloadSubdirs = useCallback(async () => {
    if (!root) return;
    const files = getGalleryFiles();
    const load = async (tabRoot: string, cats: readonly string[]) => {
      const out: Record<string, string[]> = {};
      for (const c of cats) {
        try {
          out[c] = await files.listSubdirs(root, `${tabRoot}/${c}`);
        } catch {
          out[c] = [];
        }
      }
      return out;
    };
    const materials = await load('materials', MATERIAL_CATEGORIES);
    const works = await load('works', WORK_CATEGORIES);
    if (!mounted.current) return;
    setMaterialSubdirs(materials);
    setWorkSubdirs(works);
  }, [root]);

  useEffect(() => {
    void reloadSubdirs();
  }, [reloadSubdirs]);

  // Which tools the service offers; a failed question keeps them on.
  useEffect(() => {
    let alive = true;
    apiClient
      .get<{ success?: boolean; available?: Record<string, boolean> }>('/task-types/available')
      .then((a) => {
        if (!alive) return;
        const av = a?.available ?? {};
        setSwitches({ inpaint: av.inpaint !== false, whiteBg: av.white_background !== false });
      })
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, [root]);

  // Priced as the tools submit: white background with the chosen drawing model at the 1K tier;
  // inpaint without a model, at the size of an image of 1024 pixels (the editor then shows the
  // exact price of the opened image before its own button).
  const inpaintCost = useSubmissionCost(inpaintPriceSubmission(1024, 1024)).total;
  const whiteBgUnit = useSubmissionCost(whiteBgSubmission('', '', drawingModel)).total;

  const afterChange = (folders = false) => {
    setSelected(new Set());
    reload();
    if (folders) void reloadSubdirs();
  };

  function switchTab(next: PanelTab) {
    if (props.lockedTab && next !== props.lockedTab) return;
    setTab(next);
    setCategory(optionsFor(next, props.defaultCategory, props.currentFunctionDir, withVideoSets));
    setSelected(new Set());
    setSubPaths({});
  }

  const toggle = (e: GalleryEntry) =>
    setSelected((old) => {
      const next = new Set(old);
      if (next.has(e.id)) next.delete(e.id);
      else next.add(e.id);
      return next;
    });

  // ---------------------------------------------------------------- folders

  const categoryLabel = (c: string) => (c === VIDEO_SETS_VIEW ? VIDEO_SET_CATEGORY_LABEL : tab === 'gallery' ? GALLERY_DIR_TO_LABEL[c] ?? c : c);
  const openSub = subPaths[category] ?? '';

  const enterFolder = (folder: GalleryEntry) => {
    const c = folder.category;
    const rel = folder.subPath ? `${folder.subPath}/${folder.name}` : folder.name;
    setSubPaths((old) => ({ ...old, [c]: rel }));
    if (category === ALL) setCategory(c);
    setSelected(new Set());
  };

  const goUp = () => {
    const parts = openSub.split('/').filter(Boolean);
    parts.pop();
    setSubPaths((old) => ({ ...old, [category]: parts.join('/') }));
    setSelected(new Set());
  };

  const folderRel = (f: GalleryEntry) => (f.subPath ? `${f.subPath}/${f.name}` : f.name);
  const folderParent = (f: GalleryEntry) => {
    if (f.tab === 'other') return { root: f.category, category: f.subPath ?? '' };
    const path = trimPath(f.path);
    return { root, category: path.slice(0, path.length - f.name.length).replace(/\/+$/, '') };
  };

  /** The folder a new folder goes into, or the reason there is none. */
  const createParent = (): { root: string; category: string } | string => {
    if (tab === 'other') {
      const open = Object.entries(subPaths).find(([k, v]) => extraPaths.includes(k) && v);
      if (open) return { root: open[0], category: open[1] };
      if (category !== ALL && extraPaths.includes(category)) return { root: category, category: '.' };
      if (extraPaths.length === 1) return { root: extraPaths[0], category: '.' };
      return '请先进入一个外部文件夹';
    }
    if (!root) return '请先选择店铺/项目';
    const sub = category !== ALL && openSub ? `/${openSub}` : '';
    if (tab === 'gallery') return { root, category: category === ALL || category === VIDEO_SETS_VIEW ? 'gallery' : `gallery/${category}${sub}` };
    if (tab === 'materials') return { root, category: category === ALL ? 'materials/主体素材' : `materials/${category}${sub}` };
    return { root, category: category === ALL ? 'works/主图' : `works/${category}${sub}` };
  };

  const createFolder = async () => {
    const problem = folderNameProblem(createName, '请输入文件夹名');
    if (problem) {
      setCreateError(problem);
      return;
    }
    const parent = createParent();
    if (typeof parent === 'string') {
      setCreateError(parent);
      message.warning(parent);
      return;
    }
    const name = createName.trim();
    try {
      await getGalleryFiles().createDirectory(parent.root, parent.category, name);
      message.success(`已创建文件夹 ${quoted(name)}`);
      setCreateOpen(false);
      afterChange(true);
    } catch (e) {
      setCreateError(errText(e));
      message.error(`创建失败: ${errText(e)}`);
    }
  };

  const renameFolder = async () => {
    if (!renaming) return;
    const { folder, value } = renaming;
    const problem = folderNameProblem(value, '请输入新文件夹名');
    if (problem) return setRenaming({ ...renaming, error: problem });
    const next = value.trim();
    if (next === folder.name) return setRenaming({ ...renaming, error: '新名称与原名称相同' });
    const parent = folderParent(folder);
    try {
      await getGalleryFiles().renameDirectory(parent.root, parent.category, folder.name, next);
      const rel = folderRel(folder);
      const c = folder.category;
      const open = subPaths[c] ?? '';
      if (open === rel || open.startsWith(rel + '/')) {
        const renamedRel = (folder.subPath ? `${folder.subPath}/` : '') + next;
        setSubPaths((old) => ({ ...old, [c]: renamedRel + open.slice(rel.length) }));
      }
      message.success(`已将 ${quoted(folder.name)} 重命名为 ${quoted(next)}`);
      setRenaming(null);
      afterChange(true);
    } catch (e) {
      setRenaming({ ...renaming, error: errText(e) });
      message.error(`重命名失败: ${errText(e)}`);
    }
  };

  const askDeleteFolder = (folder: GalleryEntry) => {
    modal.confirm({
      title: '删除文件夹',
      content: (
        <div>
          <div>{`确认删除文件夹 ${quoted(folder.name)} 及其所有内容（含子文件夹、文件、套图 manifest）？`}</div>
          <div style={{ color: '#ff4d4f', marginTop: 6 }}>此操作不可撤销！套图 manifest 删除后，对应套图卡片会消失。</div>
        </div>
      ),
      okText: '确认删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        const target = folderTileTarget(folder, root);
        try {
          await getGalleryFiles().deleteDirectoryRecursive(target.root, target.category);
          const rel = folderRel(folder);
          const c = folder.category;
          const open = subPaths[c] ?? '';
          if (open === rel || open.startsWith(rel + '/')) setSubPaths((old) => ({ ...old, [c]: folder.subPath ?? '' }));
          message.success(`已删除文件夹 ${quoted(folder.name)}`);
          afterChange(true);
        } catch (e) {
          message.error(`删除失败: ${errText(e)}`);
        }
      },
    });
  };

  // ---------------------------------------------------------------- moving

  const dropOnFolder = async (folder: GalleryEntry, dragged: GalleryEntry) => {
    const group = selected.has(dragged.id) && selectedEntries.length > 1 ? selectedEntries : [dragged];
    const mode = dragged.tab === folder.tab ? 'move' : 'copy';
    const s = await placeEntries(group, root, folderTileTarget(folder, root), mode);
    if (s.skipped) message.warning(`${s.skipped} 个文件源与目标相同，已跳过`);
    if (s.failed) message.error(`${s.failed} 个文件移动失败${s.errors.length ? `：${s.errors[0]}` : ''}`);
    const ok = placeMessage(s, mode, folder.name);
    if (ok) message.success(ok);
    afterChange(true);
  };

  const sendToGallery = async (targets: GalleryEntry[], kind: string) => {
    const label = GALLERY_DIR_TO_LABEL[kind] ?? kind;
    let ok = 0;
    let lastError = '';
    for (const e of targets) {
      const s = await placeEntries([e], root, { root, category: `gallery/${kind}` }, 'move');
      if (s.sets + s.plainFiles > 0 && s.failed === 0) ok++;
      else lastError = s.errors[0] ?? (s.skipped ? '源与目标相同' : '未知错误');
    }
    if (targets.length > 1) message.info(`已完成转移 ${ok}/${targets.length} 到 ${label}`);
    else if (ok) message.success(`已转移到 ${label}`);
    else message.error(`转移失败：${lastError}`);
    afterChange();
  };

  // ---------------------------------------------------------------- deleting

  const runDelete = async (entry: PanelEntry) => {
    const o = await deleteEntry(entry, root);
    if (o.ok) message.success(deleteMessage(o));
    else message.error(deleteMessage(o));
    afterChange();
  };

  const askDelete = (entry: PanelEntry) => {
    let title = '确认删除？';
    let content: React.ReactNode = entry.name;
    if (!entry.memberOf && entry.setKind === 'video_set') {
      title = '确认删除整套视频套装？';
      content = (
        <div>
          <div>{entry.name}</div>
          <div>将逐个删除套装中的所有文件，并最后删除套装索引。此操作不可恢复。</div>
        </div>
      );
    } else if (!entry.memberOf && entry.setKind) {
      title = '确认删除整套' + imageSetNoun(entry.category) + '？';
      content = (
        <div>
          <div>{entry.name}</div>
          <div>将逐个删除套图中的所有图片，并最后删除 _set_ 索引。此操作不可恢复。</div>
        </div>
      );
    } else if (entry.memberOf) {
      title = '确认从套图中移除？';
    }
    modal.confirm({ title, content, okText: '删除', okButtonProps: { danger: true }, cancelText: '取消', onOk: () => runDelete(entry) });
  };

  const askBatchDelete = () => {
    const list = selectedEntries;
    if (list.length === 0) return;
    modal.confirm({
      title: `确认删除 ${list.length} 张图片？`,
      content: '删除后无法恢复，是否继续？',
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        let deleted = 0;
        const errors: string[] = [];
        for (const e of list) {
          const o = await deleteEntry(e, root);
          if (o.ok) deleted++;
          else errors.push(`${e.name}: ${o.error ?? ''}`);
        }
        if (deleted) message.success(`已删除 ${deleted} 张图片`);
        if (errors.length) message.error(`删除失败: ${errors.join('；')}`);
        afterChange();
      },
    });
  };

  // ---------------------------------------------------------------- imports

  const importTarget = () => (tab === 'materials' && category !== ALL ? category : '主体素材');

  const importFiles = async (list: FileList | null) => {
    if (!list || list.length === 0) return;
    if (!root) return message.warning('请先选择店铺/项目');
    for (const file of Array.from(list)) {
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        await getGalleryFiles().saveFile(root, `materials/${importTarget()}`, `${Date.now()}_${file.name}`, bytes);
        message.success('已导入');
      } catch (e) {
        message.error(`导入失败: ${errText(e)}`);
      }
    }
    afterChange();
  };

  const importUrl = async (url: string) => {
    if (!root) return message.warning('请先选择店铺/项目');
    try {
      const bytes = await downloadFile(url.trim());
      const subtype = detectImageFormat(bytes) || 'png';
      await getGalleryFiles().saveFile(root, `materials/${importTarget()}`, `${Date.now()}_import.${subtype}`, bytes);
      message.success('已从 URL 导入');
      setUrlImport(null);
      afterChange();
    } catch (e) {
      message.error(`导入失败: ${errText(e)}`);
    }
  };

  // ---------------------------------------------------------------- tools

  const urlOf = async (entry: GalleryEntry) => entryDisplayUrl(entry);

  const convert = async (entry: GalleryEntry, w: number, h: number) => {
    try {
      const r = await convertEntryImage(coverOf(entry), root, w, h, { keepShortEdge });
      convertDone(r);
    } catch (e) {
      convertFailed(e);
    }
  };
  const convertDone = (r: ConvertResult) => {
    message.success(`已生成 ${r.name}（${r.width}×${r.height}）`);
    setCustomConvert(null);
    reload();
  };
  const convertFailed = (e: unknown) => {
    console.error('[convert-resolution] 转换失败:', e);
    message.error(errText(e) || '转换分辨率失败');
  };

  const runSilentWhiteBg = async (list: GalleryEntry[]) => {
    message.info(`白底图静默处理中，共 ${list.length} 张...`);
    try {
      const templates = await listFeatureTemplates(WHITE_BG_FEATURE_KEY, WHITE_BG_FEATURE_KEY);
      const t = silentTemplate(templates, getDefaultFeatureTemplateId(WHITE_BG_FEATURE_KEY));
      const prompt = composeWhiteBgPrompt(t?.content ?? '', t);
      let saved = 0;
      for (let i = 0; i < list.length; i++) {
        try {
          const sub = await submitWhiteBg(await urlOf(list[i]), prompt, i);
          const result = await waitWhiteBg(sub.taskId, SILENT_WAIT_MS);
          await saveWhiteBgSilently(root, result);
          saved++;
        } catch (e) {
          console.warn('[WhiteBg] 静默处理单张失败:', e);
        }
      }
      message.success(`静默处理完成：${saved}/${list.length} 张已保存到素材库「白底图」`);
    } catch (e) {
      message.error(errText(e) || '静默处理失败');
    }
    reload();
  };

  const whiteBg = (list: GalleryEntry[]) => {
    const images = list.filter((e) => e.mediaType !== 'audio' && e.mediaType !== 'video').map(coverOf);
    if (images.length === 0) return;
    if (silent) void runSilentWhiteBg(images);
    else setWhiteBgEntries(images);
  };

  const sendToBrandRef = async (entry: GalleryEntry) => {
    if (!props.onSendToBrandRef) return;
    if (!entry.setKind) return props.onSendToBrandRef(await urlOf(entry));
    const members = entry.getSetImages ? await entry.getSetImages() : entry.setImages ?? [];
    const urls = members.filter((m) => m.exists && m.url && (m.mediaType ?? 'image') === 'image').map((m) => m.url);
    if (urls.length === 0) return message.warning('套图内没有可用图片');
    if (props.onSendToBrandRefBatch) props.onSendToBrandRefBatch(urls);
    else urls.forEach((u) => props.onSendToBrandRef!(u));
  };

  const menuOptions = (entry: GalleryEntry): GalleryMenuOptions => ({
    tab,
    selectedCategory: category,
    hasShop: !!root,
    selectedEntries: selected.has(entry.id) ? selectedEntries : [],
    materialSubdirs,
    workSubdirs,
    inpaintEnabled: switches.inpaint,
    whiteBgEnabled: switches.whiteBg,
    inpaintCost: costLabel(inpaintCost),
    whiteBgCost: costLabel(whiteBgUnit),
    whiteBgUnitCost: whiteBgUnit,
    silentMode: silent,
    keepShortEdge,
    onView: (e) => (e.setKind ? setSetPreviewEntry(e) : setPreview(e)),
    onOpenLocation: async (e) => {
      const target = e.setKind === 'video_set' ? { tab: 'gallery', path: `gallery/${e.videoSetManifestCategory || e.category}` } : e;
      try {
        await openGalleryFileLocation(root, target);
      } catch (err) {
        message.error(errText(err) || '打开文件位置失败');
      }
    },
    onSendToVideoEditor: props.onSendToVideoEditor,
    onSendMaterial: async (e, cat, sub) => {
      const path = sub ? `${cat}/${sub}` : cat;
      try {
        await sendToMaterials(root, await urlOf(e), path);
        message.success(`已发送到素材库 - ${path}`);
        if (tab === 'materials') reload();
      } catch (err) {
        message.error(`发送失败: ${errText(err)}`);
      }
    },
    onSendWork: async (e, cat, sub) => {
      const path = sub ? `${cat}/${sub}` : cat;
      try {
        await saveToWork(root, await urlOf(e), cat, sub);
        message.success(`已发送到作品库 - ${path}`);
        if (tab === 'works') reload();
      } catch (err) {
        message.error(`发送失败: ${errText(err)}`);
      }
    },
    onSendToGallery: (targets, kind) => void sendToGallery(targets, kind),
    onSendToReference: props.onSendToReference ? async (e) => props.onSendToReference!(await urlOf(e)) : undefined,
    onSendToBrandRef: props.onSendToBrandRef ? (e) => void sendToBrandRef(e) : undefined,
    onConvert: (e, w, h) => void convert(e, w, h),
    onConvertCustom: (e) => setCustomConvert(coverOf(e)),
    onToggleKeepShortEdge: () => setKeepShortEdge((v) => !v),
    onEditImage: props.onEditImage ? async (e) => props.onEditImage!(await urlOf(e), e.originalFilePath) : undefined,
    onInpaint: async (e) => {
      const c = coverOf(e);
      setInpaint({ url: await urlOf(c), path: c.originalFilePath || c.path });
    },
    onInpaintDisabled: () => message.warning('局部重绘功能未启用，请在任务类型配置中开启'),
    onWhiteBg: whiteBg,
    onSendToPostProcess: props.onSendToPostProcess ? async (e) => props.onSendToPostProcess!(await urlOf(e)) : undefined,
    onLoadToEditor: (e) => navigate(`${setLoadRoute(e.category)}?loadSet=${encodeURIComponent(e.setGroupId ?? '')}`),
    onLoadVideoSet: props.onLoadVideoSet,
    onEditPrompt: (e) => setEditPromptEntry(coverOf(e)),
    onDelete: (e) => askDelete(e as PanelEntry),
  });


  const backgroundItems: MenuItems = [
    { key: 'import', label: '导入图片', onClick: () => fileInput.current?.click() },
    { key: 'import-url', label: '从 URL 导入', onClick: () => setUrlImport({ value: '' }) },
    {
      key: 'mkdir',
      label: '添加文件夹',
      onClick: () => {
        setCreateName('');
        setCreateError('');
        setCreateOpen(true);
      },
    },
  ];

  const folderItems = (folder: GalleryEntry): MenuItems => [
    { key: 'rename', label: '重命名', onClick: () => setRenaming({ folder, value: folder.name, error: '' }) },
    { key: 'rmdir', label: '删除文件夹', danger: true, onClick: () => askDeleteFolder(folder) },
  ];

  // ---------------------------------------------------------------- layout

  const tabItems = (['gallery', 'materials', 'works', 'other'] as PanelTab[]).map((t) => ({
    key: t,
    label: t === 'other' && extraPaths.length ? `${TAB_LABELS.other} (${extraPaths.length})` : TAB_LABELS[t],
  }));
  const catOptions = tab === 'other' ? [{ label: ALL, value: ALL }, ...extraPaths.map((p) => ({ label: p, value: p }))] : categoryOptions(tab, withVideoSets);
  const one = selectedEntries.length === 1 ? selectedEntries[0] : null;

  return (
    <div data-testid="gallery-panel" style={{ height: props.height ?? '60vh', display: 'flex', flexDirection: 'column', background: '#fff', border: '1px solid #f0f0f0', borderRadius: 8, padding: 8 }}>
      {!props.lockedTab && <Tabs size="small" activeKey={tab} items={tabItems} onChange={(k) => switchTab(k as PanelTab)} style={{ marginBottom: 0 }} />}
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8, alignItems: 'center', justifyContent: 'space-between', marginBottom: 8 }}>
        <Space wrap size={6}>
          <Button size="small" onClick={() => setSelected(new Set(visible.filter((e) => !e.isDir).map((e) => e.id)))}>
            全选
          </Button>
          <Button size="small" onClick={() => setSelected((old) => new Set(visible.filter((e) => !e.isDir && !old.has(e.id)).map((e) => e.id)))}>
            反选
          </Button>
          <Button size="small" disabled={!switches.whiteBg || selectedEntries.length === 0} onClick={() => whiteBg(selectedEntries)}>
            {`批量白底图 (${selectedEntries.length})`}
          </Button>
          <Button size="small" danger disabled={selectedEntries.length === 0} onClick={askBatchDelete}>
            {`删除 (${selectedEntries.length})`}
          </Button>
          <Button size="small" disabled={!one} onClick={() => one && void menuOptions(one).onOpenLocation?.(one)}>
            打开位置
          </Button>
        </Space>
        <Space wrap size={6}>
          <Tooltip title={silent ? '静默模式已开启' : '静默模式已关闭'}>
            <Button
              size="small"
              type={silent ? 'primary' : 'default'}
              onClick={() => {
                const next = !silent;
                setSilent(next);
                writeSilentMode(next);
                message.info(next ? '已开启静默模式：白底图不弹出回显界面' : '已关闭静默模式：白底图显示回显界面');
              }}
            >
              静默
            </Button>
          </Tooltip>
          <Input.Search size="small" allowClear placeholder="搜索文件名" value={search} onChange={(e) => setSearch(e.target.value)} style={{ width: 180 }} />
          <Select
            size="small"
            value={category}
            options={catOptions}
            onChange={(v) => {
              setCategory(v);
              setSelected(new Set());
            }}
            style={{ minWidth: 140 }}
            aria-label="分类"
            virtual={false}
            data-testid="gallery-category"
          />
          {tab === 'other' && (
            <Button size="small" onClick={() => setPathsOpen(true)}>
              路径管理
            </Button>
          )}
        </Space>
      </div>
      {(openSub || category !== ALL) && (
        <div data-testid="gallery-crumbs" style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 6, fontSize: 13 }}>
          {openSub && (
            <Button size="small" onClick={goUp}>
              上一级
            </Button>
          )}
          <Typography.Text type="secondary">{`${categoryLabel(category)}${openSub ? ` / ${openSub}` : ''}`}</Typography.Text>
        </div>
      )}
      <div style={{ flex: 1, minHeight: 0 }}>
        <GalleryGrid
          entries={visible}
          selectedIds={selected}
          loading={loading}
          height="100%"
          onToggle={toggle}
          onCtrlClick={toggle}
          onDelete={(e) => askDelete(e as PanelEntry)}
          onPreview={(e) => (e.setKind ? setSetPreviewEntry(e) : setPreview(e))}
          onMetadata={(e) => setMetadataEntry(coverOf(e))}
          onEnterFolder={enterFolder}
          onDropOnFolder={(f, d) => void dropOnFolder(f, d)}
          onFolderMenu={(f, ev) => openMenu(folderItems(f), ev)}
          onContextMenu={(e, ev) => openMenu(galleryContextMenu(e, menuOptions(e)), ev)}
          onBackgroundMenu={(ev) => openMenu(backgroundItems, ev)}
          onScroll={() => floating.isOpen && floating.closeMenu()}
        />
      </div>
      <input ref={fileInput} type="file" accept="image/*" multiple hidden data-testid="gallery-import-input" onChange={(e) => {
        void importFiles(e.target.files);
        e.target.value = '';
      }} />

      {floating.element}

      <MediaPreview entry={preview} root={root} onClose={() => setPreview(null)} />
      <SetPreviewModal
        entry={setPreviewEntry}
        onClose={() => setSetPreviewEntry(null)}
        onMemberMenu={(member, ev) => openMenu(galleryContextMenu(member, menuOptions(member)), ev)}
      />
      <MetadataModal entry={metadataEntry} root={root} onClose={() => setMetadataEntry(null)} />
      <EditPromptModal entry={editPromptEntry} root={root} onClose={() => setEditPromptEntry(null)} />
      <ResolutionCustomModal entry={customConvert} root={root} onClose={() => setCustomConvert(null)} onDone={convertDone} onError={convertFailed} />
      <WhiteBgModal
        entries={whiteBgEntries}
        root={root}
        onClose={(savedAny) => {
          setWhiteBgEntries(null);
          if (savedAny) reload();
        }}
      />
      <InpaintModal
        open={!!inpaint}
        imageUrl={inpaint?.url}
        originalFilePath={inpaint?.path}
        onCancel={() => {
          setInpaint(null);
          reload();
        }}
      />
      <ExtraPathsModal
        open={pathsOpen}
        paths={extraPaths}
        onClose={() => setPathsOpen(false)}
        onChange={(paths) => {
          setExtraPaths(paths);
          writeExtraPaths(paths);
        }}
      />
      <Modal title="创建文件夹" open={createOpen} onCancel={() => setCreateOpen(false)} onOk={() => void createFolder()} okText="创建" cancelText="取消" destroyOnClose>
        <Input
          autoFocus
          maxLength={50}
          value={createName}
          placeholder="文件夹名"
          onChange={(e) => {
            setCreateName(e.target.value);
            setCreateError('');
          }}
          onPressEnter={() => void createFolder()}
        />
        {createError && <div style={{ color: '#ff4d4f', marginTop: 6 }}>{createError}</div>}
      </Modal>
      <Modal title="重命名文件夹" open={!!renaming} onCancel={() => setRenaming(null)} onOk={() => void renameFolder()} okText="确定" cancelText="取消" destroyOnClose>
        {renaming && (
          <>
            <div style={{ marginBottom: 6 }}>{`当前: ${renaming.folder.name}`}</div>
            <Input
              autoFocus
              maxLength={50}
              placeholder="新文件夹名"
              value={renaming.value}
              onChange={(e) => setRenaming({ ...renaming, value: e.target.value, error: '' })}
              onPressEnter={() => void renameFolder()}
            />
            {renaming.error && <div style={{ color: '#ff4d4f', marginTop: 6 }}>{renaming.error}</div>}
            <Typography.Paragraph type="secondary" style={{ marginTop: 8, fontSize: 12 }}>
              提示：原子的目录改名，里面所有文件 + 套图 manifest 跟随移动，下次渲染时由动态 walk 自动发现新位置。
            </Typography.Paragraph>
          </>
        )}
      </Modal>
      <Modal title="从 URL 导入" open={!!urlImport} onCancel={() => setUrlImport(null)} onOk={() => urlImport && void importUrl(urlImport.value)} okText="导入" cancelText="取消" destroyOnClose>
        <div style={{ marginBottom: 6 }}>请输入图片 URL：</div>
        <Input autoFocus value={urlImport?.value ?? ''} onChange={(e) => setUrlImport({ value: e.target.value })} placeholder="https://" />
      </Modal>
    </div>
  );
}

export default GlobalGalleryPanel;
