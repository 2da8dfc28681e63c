// The prompt editor of a set card: opens on the prompt of the card's current version (read back
// from its file where there is one) and regenerates the card with the edited text.
import { readVersionPrompt, type SlotFileContext } from './slotFiles';
import { EditPromptDialog } from './EditPromptDialog';
import { currentVersionOf, type ResultSlot } from './types';

export interface SlotPromptDialogProps<S extends ResultSlot> {
  /** The card being edited; null while closed. */
  slot: S | null;
  fileCtx: SlotFileContext;
  onRegenerate: (slot: S, prompt: string) => void;
  onClose: () => void;
  /** What the regeneration charges, when the page knows it. */
  price?: number;
}

export function SlotPromptDialog<S extends ResultSlot>({ slot, fileCtx, onRegenerate, onClose, price }: SlotPromptDialogProps<S>) {
  return (
    <EditPromptDialog
      open={!!slot}
      label={slot?.positionLabel ?? ''}
      initialPrompt={slot ? currentVersionOf(slot)?.prompt || slot.prompt || '' : ''}
      loadPrompt={slot ? () => readVersionPrompt(currentVersionOf(slot), fileCtx) : undefined}
      texts={{ title: '编辑提示词', ok: '以新提示词重新生成', placeholder: '修改提示词后点击确认重新生成...' }}
      width={700}
      price={price}
      onConfirm={(text) => {
        onClose();
        if (slot && text.trim()) onRegenerate(slot, text.trim());
      }}
      onClose={onClose}
    />
  );
}
