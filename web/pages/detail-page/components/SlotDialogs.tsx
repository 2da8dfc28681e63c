// The dialogs of one screen: full-size preview with its versions, edit the prompt and regenerate,
// the picture's metadata, and inpainting.
import { useCallback } from 'react';
import { InpaintModal } from '../../../kits/gallery/inpaint/InpaintModal';
import { EditPromptDialog, MetadataDialog, SetPreviewDialog, currentVersionOf, readVersionMetadata, readVersionPrompt, type ResultSlot } from '../../../kits/generation/sets';
import type { InpaintResult } from '../actions';
import type { ShownPrice } from '../../../kits/generation/priceLabel';
import type { SetTarget } from '../../../services/saving';
import { GALLERY_FOLDER } from '../state';

export type SlotDialogKind = 'preview' | 'edit' | 'meta' | 'inpaint';
export interface OpenSlotDialog {
  kind: SlotDialogKind;
  positionId: string;
}

export interface SlotDialogsProps {
  open: OpenSlotDialog | null;
  slots: ResultSlot[];
  root: string;
  urlOf: (slot: ResultSlot, index: number) => string;
  onClose: () => void;
  onSelectVersion: (positionId: string, index: number) => void;
  onRegenerate: (positionId: string, prompt: string) => void;
  /** What one screen's regeneration charges: shown on the edited prompt's button. */
  regeneratePrice: number | ShownPrice;
  onInpaintSaved: (positionId: string, result: InpaintResult) => void;
  /** The screen's slot in the set file, where the saver enters its inpainted picture. */
  inpaintSet?: (positionId: string) => Omit<SetTarget, 'keepHeader'> | undefined;
}

export function SlotDialogs(p: SlotDialogsProps) {
  const slotFor = (kind: SlotDialogKind) => (p.open?.kind === kind ? (p.slots.find((s) => s.positionId === p.open?.positionId) ?? null) : null);
  const preview = slotFor('preview');
  const editing = slotFor('edit');
  const meta = slotFor('meta');
  const inpaint = slotFor('inpaint');
  const { root } = p;
  const loadEditPrompt = useCallback(() => readVersionPrompt(editing ? currentVersionOf(editing) : undefined, { root, folder: GALLERY_FOLDER }), [editing, root]);
  const loadMeta = useCallback(() => readVersionMetadata(meta ? currentVersionOf(meta) : undefined, { root, folder: GALLERY_FOLDER }), [meta, root]);
  return (
    <>
      <SetPreviewDialog slot={preview} urlOf={p.urlOf} onSelectVersion={(i) => preview && p.onSelectVersion(preview.positionId, i)} onClose={p.onClose} />
      <EditPromptDialog
        open={!!editing}
        label={editing?.positionLabel ?? ''}
        initialPrompt={(editing && (currentVersionOf(editing)?.prompt || editing.prompt)) || ''}
        loadPrompt={editing && currentVersionOf(editing)?.localPath ? loadEditPrompt : undefined}
        price={p.regeneratePrice}
        onConfirm={(text) => {
          p.onClose();
          if (editing) p.onRegenerate(editing.positionId, text);
        }}
        onClose={p.onClose}
      />
      <MetadataDialog open={!!meta} title={meta ? `元数据 - ${meta.positionLabel}` : '图片元数据'} load={loadMeta} onClose={p.onClose} />
      {inpaint && (
        <InpaintModal
          open
          onCancel={p.onClose}
          imageUrl={p.urlOf(inpaint, inpaint.currentVersion)}
          originalFilePath={currentVersionOf(inpaint)?.localPath}
          onSaved={(r) => p.onInpaintSaved(inpaint.positionId, r)}
          set={p.inpaintSet?.(inpaint.positionId)}
        />
      )}
    </>
  );
}
