// The half-finished panel: a file browser opened on the video-set folder, where keyframes, clips,
// narrations and music of every video set lie. Files go from here into the studio, move to
// another gallery folder, or are deleted; a video set is loaded back or deleted as a whole.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { rejectionText } from '../../../services/rejectionText';
import { App as AntApp, Select } from 'antd';
import { GalleryGrid, toggledSelection } from '../../../kits/gallery/GalleryGrid';
import { useFloatingMenu } from '../../../kits/gallery/floatingMenu';
import { MediaPreview } from '../../../kits/gallery/MediaPreview';
import { SetPreviewModal } from '../../../kits/gallery/SetPreviewModal';
import { categoryOptions } from '../../../kits/gallery/galleryConstants';
import { galleryContextMenu, type GalleryMenuOptions } from '../../../kits/gallery/galleryContextMenu';
import { entryDisplayUrl } from '../../../kits/gallery/tools/convertImage';
import { listImages, type GalleryEntry } from '../../../services/gallery/listImages';
import { VIDEO_SET_FOLDER } from '../../../services/gallery/videoSetManifest';
import { toast } from '../../main-image/toast';
import { deleteMassEntry, deleteQuestion, folderLabel, movable, moveEntries } from '../studio/massGallery';

export interface MassGalleryPanelProps {
  rootPath: string;
  galleryRefreshKey: number;
  onSendToReference: (url: string) => void;
  onSendToBrandRef: (url: string) => void;
  onSendToVideoEditor: (entry: GalleryEntry) => void;
  onLoadVideoSet: (entry: GalleryEntry) => void;
  /** Runs after an entry was deleted (the studio refreshes its other panel). */
  onDeleted?: (entry: GalleryEntry) => void;
  height?: number;
}


export function MassGalleryPanel(p: MassGalleryPanelProps) {
  const { modal } = AntApp.useApp();
  const root = p.rootPath;
  const [folder, setFolder] = useState(VIDEO_SET_FOLDER);
  const [entries, setEntries] = useState<GalleryEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const [preview, setPreview] = useState<GalleryEntry | null>(null);
  const [setPreviewEntry, setSetPreviewEntry] = useState<GalleryEntry | null>(null);
  const seq = useRef(0);
  const { isOpen: menuOpen, openMenu, closeMenu, element: menuElement } = useFloatingMenu();

  const load = useCallback(async () => {
    const mine = ++seq.current;
    if (!root) {
      setEntries([]);
      return;
    }
    setLoading(true);
    try {
      const list = await listImages({ rootPath: root, tab: 'gallery', selectedCategory: folder });
      // Sub-folders are not browsed here: the panel shows the files of the chosen folder.
      if (mine === seq.current) setEntries(list.filter((e) => !e.isDir));
    } catch (e) {
      console.error('[MassGalleryPanel] loadImages failed:', e);
      toast('error', '加载图库失败');
      if (mine === seq.current) setEntries([]);
    } finally {
      if (mine === seq.current) setLoading(false);
    }
  }, [root, folder]);

  useEffect(() => {
    void load();
  }, [load, p.galleryRefreshKey]);

  // A listing that ends after unmount changes nothing.
  useEffect(
    () => () => {
      seq.current++;
    },
    [],
  );

  const selectedEntries = useMemo(() => entries.filter((e) => selected.has(e.id)), [entries, selected]);

  const toggle = (e: GalleryEntry) => setSelected((old) => toggledSelection(old, e));

  const move = async (targets: GalleryEntry[], target: string) => {
    const label = folderLabel(target);
    const r = await moveEntries(targets, root, target);
    if (targets.length > 1) {
      for (const f of r.errors) console.warn(`转移失败: ${f.name}`, f.message);
      toast('info', `已完成转移 ${r.done}/${r.total} 到 ${label}`);
    } else if (r.done) toast('success', `已转移到 ${label}`);
    else toast('error', `转移失败：${r.errors[0]?.message ?? '未知错误'}`);
    setSelected(new Set());
    void load();
  };

  const askDelete = (entry: GalleryEntry) => {
    const q = deleteQuestion(entry);
    modal.confirm({
      title: q.title,
      content: q.content,
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        try {
          toast('success', await deleteMassEntry(entry, root));
          setSelected((old) => {
            const next = new Set(old);
            next.delete(entry.id);
            return next;
          });
          p.onDeleted?.(entry);
        } catch (e) {
          toast('error', `删除失败：${rejectionText(e, String(e))}`);
        }
        void load();
      },
    });
  };

  const showPreview = (e: GalleryEntry) => (e.setKind ? setSetPreviewEntry(e) : setPreview(e));

  // Members of an open set are looked at and handed to the studio, never moved or deleted alone.
  const handOffs = (): GalleryMenuOptions => ({
    tab: 'gallery',
    selectedCategory: folder,
    hasShop: !!root,
    onView: showPreview,
    onSendToReference: async (e) => p.onSendToReference(await entryDisplayUrl(e)),
    onSendToBrandRef: async (e) => p.onSendToBrandRef(await entryDisplayUrl(e)),
    onSendToVideoEditor: p.onSendToVideoEditor,
    onLoadVideoSet: p.onLoadVideoSet,
  });

  const entryOptions = (entry: GalleryEntry): GalleryMenuOptions => ({
    ...handOffs(),
    selectedEntries: selected.has(entry.id) ? selectedEntries : [],
    onSendToGallery: movable(entry) ? (targets, kind) => void move(targets, kind) : undefined,
    onDelete: askDelete,
  });

  return (
    <div data-testid="mass-gallery-panel">
      <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginBottom: 8 }}>
        <span style={{ fontSize: 12, color: '#888' }}>{selectedEntries.length ? `已选 ${selectedEntries.length} 项 · 右键转移或删除` : '右键文件：预览、发送到编辑区、转移、删除'}</span>
        <Select
          size="small"
          placeholder="选择分类"
          value={folder}
          options={categoryOptions('gallery')}
          onChange={(v) => {
            setFolder(v);
            setSelected(new Set());
          }}
          style={{ minWidth: 160 }}
          aria-label="选择分类"
          virtual={false}
          data-testid="mass-gallery-folder"
        />
      </div>
      <GalleryGrid
        entries={entries}
        selectedIds={selected}
        loading={loading}
        height={p.height ?? 420}
        emptyText="暂无文件"
        onToggle={toggle}
        onCtrlClick={toggle}
        onPreview={showPreview}
        onDelete={askDelete}
        onContextMenu={(e, ev) => openMenu(galleryContextMenu(e, entryOptions(e)), ev)}
        onScroll={() => menuOpen && closeMenu()}
      />
      {menuElement}
      <MediaPreview entry={preview} root={root} width="80%" onClose={() => setPreview(null)} />
      <SetPreviewModal
        entry={setPreviewEntry}
        onClose={() => setSetPreviewEntry(null)}
        onMemberMenu={(member, ev) => openMenu(galleryContextMenu(member, handOffs()), ev)}
      />
    </div>
  );
}

export default MassGalleryPanel;
