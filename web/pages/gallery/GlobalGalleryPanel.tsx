// The file browser of the current shop that every generation page embeds and the library
// pages show full size: tabs and categories, sub-folders, sets as one card, per-image actions,
// imports, folders, drag and drop, and the image tools.
import { useRef, type MouseEvent } from 'react';
import { useStore } from '../../shell/store';
import type { GalleryEntry } from '../../services/gallery/listImages';
import { GalleryGrid } from '../../kits/gallery/GalleryGrid';
import { useFloatingMenu } from '../../kits/gallery/floatingMenu';
import type { PanelEntry } from '../../kits/gallery/galleryActions';
import type { PanelTab } from '../../kits/gallery/galleryConstants';
import { galleryContextMenu } from '../../kits/gallery/galleryContextMenu';
import { PanelDialogs } from './panel/PanelDialogs';
import { PanelToolbar } from './panel/PanelToolbar';
import { useEntryActions } from './panel/useEntryActions';
import { coverOf, useEntryTools } from './panel/useEntryTools';
import { useFolderActions } from './panel/useFolderActions';
import { usePanelDialogs } from './panel/usePanelDialogs';
import { usePanelView } from './panel/usePanelView';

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

export function GlobalGalleryPanel(props: GlobalGalleryPanelProps) {
  const currentProject = useStore((s) => s.currentProject);
  const root = props.rootPath ?? currentProject?.rootPath ?? '';
  const floating = useFloatingMenu();
  const { openMenu } = floating;
  const fileInput = useRef<HTMLInputElement>(null);

  const view = usePanelView(props, root);
  const dialogs = usePanelDialogs(view.entries);
  const tools = useEntryTools(root, dialogs, view.reload, props);
  const folders = useFolderActions(view, root);
  const actions = useEntryActions({ root, view, dialogs, tools, folders, fileInput, props });
  // The menu opens once its redraw price is known (the picture's size, read at once from a shown
  // tile); a later right click wins over one still waiting.
  const menuSeq = useRef(0);
  const entryMenu = (e: GalleryEntry, ev: MouseEvent) => {
    const seq = ++menuSeq.current;
    const at = { clientX: ev.clientX, clientY: ev.clientY } as MouseEvent;
    void actions.pricedMenuOptions(e).then((options) => seq === menuSeq.current && openMenu(galleryContextMenu(e, options), at));
  };

  return (
    <div data-testid="gallery-panel" style={{ height: props.height ?? '60vh', display: 'flex', flexDirection: 'column', background: '#fff', border: '1px solid #f0f0f0', borderRadius: 8, padding: 8 }}>
      <PanelToolbar
        view={view}
        tools={tools}
        showTabs={!props.lockedTab}
        onBatchDelete={actions.askBatchDelete}
        onOpenLocation={() => view.selectedEntries.length === 1 && void actions.openLocation(view.selectedEntries[0])}
        onManagePaths={() => dialogs.setPathsOpen(true)}
      />
      <div style={{ flex: 1, minHeight: 0 }}>
        <GalleryGrid
          entries={view.visible}
          selectedIds={view.selected}
          loading={view.loading}
          height="100%"
          onToggle={view.toggle}
          onCtrlClick={view.toggle}
          onDelete={(e) => actions.askDelete(e as PanelEntry)}
          onPreview={dialogs.view}
          onMetadata={(e) => dialogs.setMetadataEntry(coverOf(e))}
          onEnterFolder={view.enterFolder}
          onDropOnFolder={(f, d) => void actions.dropOnFolder(f, d)}
          onFolderMenu={(f, ev) => openMenu(folders.folderItems(f), ev)}
          onContextMenu={entryMenu}
          onBackgroundMenu={(ev) => openMenu(actions.backgroundItems, ev)}
          onScroll={() => floating.isOpen && floating.closeMenu()}
        />
      </div>
      <input
        ref={fileInput}
        type="file"
        accept="image/*"
        multiple
        hidden
        data-testid="gallery-import-input"
        onChange={(e) => {
          void actions.importFiles(e.target.files);
          e.target.value = '';
        }}
      />

      {floating.element}

      <PanelDialogs root={root} view={view} dialogs={dialogs} tools={tools} folders={folders} onMemberMenu={entryMenu} onImportUrl={(url) => void actions.importUrl(url)} />
    </div>
  );
}

export default GlobalGalleryPanel;
