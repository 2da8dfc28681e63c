// The panel's dialogs: previews, metadata and prompt editing, the image tools, the outside
// folders, and the create-folder, rename-folder and URL-import prompts.
import { Input, Modal, Typography } from 'antd';
import type { MouseEvent as ReactMouseEvent } from 'react';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { EditPromptModal } from '../EditPromptModal';
import { ExtraPathsModal } from '../ExtraPathsModal';
import { MediaPreview } from '../../../kits/gallery/MediaPreview';
import { SetPreviewModal } from '../../../kits/gallery/SetPreviewModal';
import { InpaintModal } from '../../../kits/gallery/inpaint/InpaintModal';
import { MetadataModal } from '../../../kits/gallery/tools/MetadataModal';
import { ResolutionCustomModal } from '../../../kits/gallery/tools/ResolutionCustomModal';
import { WhiteBgModal } from '../../../kits/gallery/tools/WhiteBgModal';
import type { EntryTools } from './useEntryTools';
import type { FolderActions } from './useFolderActions';
import type { PanelDialogState } from './usePanelDialogs';
import type { PanelView } from './usePanelView';

export interface PanelDialogsProps {
  root: string;
  view: PanelView;
  dialogs: PanelDialogState;
  tools: EntryTools;
  folders: FolderActions;
  onMemberMenu: (member: GalleryEntry, ev: ReactMouseEvent) => void;
  onImportUrl: (url: string) => void;
}

const ERROR_STYLE = { color: '#ff4d4f', marginTop: 6 };

export function PanelDialogs({ root, view, dialogs, tools, folders, onMemberMenu, onImportUrl }: PanelDialogsProps) {
  const { renaming, setRenaming } = folders;
  const { urlImport } = dialogs;
  return (
    <>
      <MediaPreview entry={dialogs.preview} root={root} onClose={() => dialogs.setPreview(null)} />
      <SetPreviewModal entry={dialogs.setPreviewEntry} onClose={() => dialogs.setSetPreviewEntry(null)} onMemberMenu={onMemberMenu} />
      <MetadataModal entry={dialogs.metadataEntry} root={root} onClose={() => dialogs.setMetadataEntry(null)} />
      <EditPromptModal entry={dialogs.editPromptEntry} root={root} onClose={() => dialogs.setEditPromptEntry(null)} />
      <ResolutionCustomModal entry={dialogs.customConvert} root={root} onClose={() => dialogs.setCustomConvert(null)} onDone={tools.convertDone} onError={tools.convertFailed} />
      <WhiteBgModal
        entries={dialogs.whiteBgEntries}
        root={root}
        onClose={(savedAny) => {
          dialogs.setWhiteBgEntries(null);
          if (savedAny) view.reload();
        }}
      />
      <InpaintModal
        open={!!dialogs.inpaint}
        imageUrl={dialogs.inpaint?.url}
        originalFilePath={dialogs.inpaint?.path}
        onCancel={() => {
          dialogs.setInpaint(null);
          view.reload();
        }}
      />
      <ExtraPathsModal open={dialogs.pathsOpen} paths={view.extraPaths} onClose={() => dialogs.setPathsOpen(false)} onChange={view.setExtraPaths} />
      <Modal title="创建文件夹" open={folders.createOpen} onCancel={folders.closeCreate} onOk={() => void folders.createFolder()} okText="创建" cancelText="取消" destroyOnClose>
        <Input
          autoFocus
          maxLength={50}
          value={folders.createName}
          placeholder="文件夹名"
          onChange={(e) => folders.setCreateName(e.target.value)}
          onPressEnter={() => void folders.createFolder()}
        />
        {folders.createError && <div style={ERROR_STYLE}>{folders.createError}</div>}
      </Modal>
      <Modal title="重命名文件夹" open={!!renaming} onCancel={() => setRenaming(null)} onOk={() => void folders.renameFolder()} okText="确定" cancelText="取消" destroyOnClose>
        {renaming && (
          <>
            <div style={{ marginBottom: 6 }}>{`当前: ${renaming.folder.name}`}</div>
            <Input
              autoFocus
              maxLength={50}
              placeholder="新文件夹名"
              value={renaming.value}
              onChange={(e) => setRenaming({ ...renaming, value: e.target.value, error: '' })}
              onPressEnter={() => void folders.renameFolder()}
            />
            {renaming.error && <div style={ERROR_STYLE}>{renaming.error}</div>}
            <Typography.Paragraph type="secondary" style={{ marginTop: 8, fontSize: 12 }}>
              提示：原子的目录改名，里面所有文件 + 套图 manifest 跟随移动，下次渲染时由动态 walk 自动发现新位置。
            </Typography.Paragraph>
          </>
        )}
      </Modal>
      <Modal title="从 URL 导入" open={!!urlImport} onCancel={() => dialogs.setUrlImport(null)} onOk={() => urlImport && onImportUrl(urlImport.value)} okText="导入" cancelText="取消" destroyOnClose>
        <div style={{ marginBottom: 6 }}>请输入图片 URL：</div>
        <Input autoFocus value={urlImport?.value ?? ''} onChange={(e) => dialogs.setUrlImport({ value: e.target.value })} placeholder="https://" />
      </Modal>
    </>
  );
}
