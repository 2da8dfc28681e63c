// The workbench's dialogs: help, the preview of a page's versions, redrawing with an edited
// prompt, a page's metadata, the inpaint editor and the history of saved sets.
import { InpaintModal } from '../../../../kits/gallery/inpaint/InpaintModal';
import { HelpDialog } from '../../../../kits/generation/HelpDialog';
import { EditPromptDialog, SetHistoryDialog, SetPreviewDialog, currentVersionOf } from '../../../../kits/generation/sets';
import type { TransformModeConfig } from '../../modes';
import type { ShownPrice } from '../../../../kits/generation/priceLabel';
import type { InpaintSaved } from '../inpaintResult';
import type { SetTarget } from '../../../../services/saving';
import type { SavedSets } from '../savedSets';
import type { TransformSlot } from '../slots';
import { TransformMetadataDialog } from '../TransformMetadataDialog';

const EDIT_TEXTS = { title: '编辑提示词', ok: '以新提示词重新生成', cancel: '取消', placeholder: '修改提示词后点击确认重新生成...' };

/** Which page each dialog is open for; null when closed. */
export interface OpenDialogs {
  help: boolean;
  preview: TransformSlot | null;
  editing: TransformSlot | null;
  meta: TransformSlot | null;
  inpaint: TransformSlot | null;
}

export interface WorkbenchDialogsProps {
  config: TransformModeConfig;
  root: string;
  help: string;
  open: OpenDialogs;
  history: SavedSets;
  urlOf: (slot: TransformSlot, index?: number) => string;
  onSelectVersion: (slot: TransformSlot, index: number) => void;
  onRegenerate: (slot: TransformSlot, prompt: string) => void;
  /** What drawing a page again charges. */
  pagePrice: (slot: TransformSlot) => ShownPrice;
  onInpaintSaved: (slot: TransformSlot, r: InpaintSaved) => Promise<void>;
  /** The page's slot in the set file, where the saver enters its inpainted picture. */
  inpaintSet?: (slot: TransformSlot) => Omit<SetTarget, 'keepHeader'> | undefined;
  /** Closes one dialog. */
  onClose: (which: keyof OpenDialogs) => void;
}

export function WorkbenchDialogs({ config, root, help, open, history, urlOf, onSelectVersion, onRegenerate, pagePrice, onInpaintSaved, inpaintSet, onClose }: WorkbenchDialogsProps) {
  const { editing, inpaint, preview } = open;
  return (
    <>
      <HelpDialog open={open.help} onClose={() => onClose('help')} text={help} width={650} title="帮助" />
      <SetPreviewDialog slot={preview} urlOf={(x, i) => urlOf(x as TransformSlot, i)} onSelectVersion={(i) => preview && onSelectVersion(preview, i)} onClose={() => onClose('preview')} />
      <EditPromptDialog
        open={!!editing}
        label={editing?.positionLabel ?? ''}
        initialPrompt={(editing && (currentVersionOf(editing)?.prompt || editing.prompt)) || ''}
        width={700}
        texts={EDIT_TEXTS}
        price={editing ? pagePrice(editing) : undefined}
        onConfirm={(text) => {
          onClose('editing');
          if (editing) onRegenerate(editing, text);
        }}
        onClose={() => onClose('editing')}
      />
      <TransformMetadataDialog slot={open.meta} root={root} folder={config.galleryPath} onClose={() => onClose('meta')} />
      {inpaint && (
        <InpaintModal
          open
          onCancel={() => onClose('inpaint')}
          imageUrl={urlOf(inpaint)}
          originalFilePath={currentVersionOf(inpaint)?.localPath}
          onSaved={(r) => onInpaintSaved(inpaint, r)}
          set={inpaintSet?.(inpaint)}
        />
      )}
      <SetHistoryDialog open={history.open} title="加载历史套图" loading={history.loading} rows={history.rows} emptyText="暂无已保存的套图" onLoad={(id) => void history.loadSet(id)} onClose={history.close} />
    </>
  );
}
