// The set kit: what every set page (poster, super detail, inspiration, replica) shares.
export * from './types';
export * from './imageFormat';
export * from './displayUrl';
export * from './runTracker';
export * from './groupId';
export * from './inpaintFolder';
export * from './presetLookup';
export * from './loadSet';
export * from './slotFiles';
export { SetResultCard, DEFAULT_CARD_TEXTS, type SetResultCardProps, type SetResultCardTexts } from './SetResultCard';
export { SetPreviewDialog, type SetPreviewDialogProps } from './SetPreviewDialog';
export { EditPromptDialog, DEFAULT_EDIT_PROMPT_TEXTS, type EditPromptDialogProps, type EditPromptDialogTexts } from './EditPromptDialog';
export { MetadataDialog, type MetadataDialogProps } from './MetadataDialog';
export { SetHistoryDialog, type SetHistoryDialogProps, type SetHistoryRow } from './SetHistoryDialog';
export * from './taskResult';
export * from './memberSave';
