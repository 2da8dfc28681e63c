// The set's files in the shop: the metadata and set header a screen is saved with, and a screen's
// saved file read back (the set file itself is written by the result saver). No React here; the page
// hands in what to show through `SetRunIO`.
import { getLocalFileUrl } from '../../services/files/displayUrl';
import { recordedAddress } from '../../services/files/keptAddress';
import { useStore } from '../../shell/store';
import { isDesktopShell } from '../../services/hostKit';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { findSlotFile, type SetManifestBase } from '../../services/gallery/setManifest';
import type { PollResult } from '../../services/tasks/pollTask';
import { readSetFileAsBlobUrl, setMemberPath, type ResultSlot, type SlotVersion } from '../../kits/generation/sets';
import type { DetailParams } from './prompts';
import { GALLERY_FOLDER, PAGE_ROUTE, labelOf, manifestParams } from './state';

export interface SetRunIO {
  root: string;
  shopName: string;
  /** Replaces one slot by position (the others keep theirs). */
  updateSlot: (positionId: string, change: (slot: ResultSlot) => ResultSlot) => void;
  replaceSlots: (slots: ResultSlot[]) => void;
  persist: () => void;
  reloadGallery: () => void;
  /** Whether the page shows the set `groupId` now; a set no longer shown is saved but not shown. */
  showing?: (groupId: string) => boolean;
}

export const nowIso = () => new Date().toISOString();

/**
 * The header of a set file write: the run's fields, or (for inpainting and saving to works, which
 * may create the set file) the whole parameter record.
 */
export function manifestBase(groupId: string, params: DetailParams, productImages: string[], brandImageUrl: string, whole = false): SetManifestBase {
  if (whole) return { groupId, createdAt: nowIso(), productTitle: params.productTitle, params: { ...params } };
  const recorded = recorder();
  return {
    groupId,
    createdAt: nowIso(),
    productTitle: params.productTitle,
    params: manifestParams(params),
    // The set file names the photos by what outlives the page and the host's start: a shop file by its path.
    productImages: productImages.map(recorded).filter(Boolean),
    brandImageUrl: brandImageUrl ? recorded(brandImageUrl) : '',
  };
}

/** How an address of the current shop is recorded: a shop file by its path below the shop. */
function recorder(): (url: string) => string {
  const root = useStore.getState().currentProject?.rootPath ?? '';
  return (url) => recordedAddress(url, root);
}

export function imageOf(result: PollResult): string {
  const url = result.imageUrls?.[0];
  if (url) return url;
  const inline = result.base64Data?.[0];
  return inline ? (inline.startsWith('data:') ? inline : `data:image/png;base64,${inline}`) : '';
}

export function saveMetadata(params: DetailParams, productImages: string[], brandImageUrl: string, key: string, prompt: string, groupId = '') {
  const recorded = recorder();
  return {
    // The set and screen a file belongs to: a save cut short by a reload is recognised by them.
    ...(groupId ? { group_id: groupId } : {}),
    prompt,
    // The model's name, as the other pages write it; the id only when no model row names it.
    model: params.drawingModel ? String(getCanonicalModelName(params.drawingModel) ?? params.drawingModel) : '',
    platform: params.platform,
    style: params.style,
    ratio: params.ratio,
    resolution: params.resolution,
    aspect_ratio: params.ratio,
    ref_images: JSON.stringify(productImages.map(recorded).filter(Boolean)),
    brand_image: brandImageUrl ? recorded(brandImageUrl) : '',
    position_id: key,
    position_label: labelOf(key),
    taskType: 'detail_page',
  };
}

/** Where a screen's file belongs: its set and its 1-based place in it, which its name carries. */
export interface ScreenPlace {
  groupId: string;
  index: number;
}

/** A screen's place in the set: its position among the set's screens, 1-based. */
export function screenPlace(groupId: string, keys: readonly string[], key: string): ScreenPlace {
  const at = keys.indexOf(key);
  return { groupId, index: at >= 0 ? at + 1 : keys.length + 1 };
}

/** The slot's file named in the set's manifest, when it can still be read; null otherwise. */
export async function slotFileVersion(root: string, groupId: string, positionId: string): Promise<SlotVersion | null> {
  if (!root || !groupId) return null;
  const found = await findSlotFile(root, GALLERY_FOLDER, groupId, positionId);
  if (!found) return null;
  const localPath = setMemberPath(root, GALLERY_FOLDER, found.fileName);
  const url = isDesktopShell() ? await getLocalFileUrl(localPath) : await readSetFileAsBlobUrl({ root, folder: GALLERY_FOLDER }, found.fileName);
  return { url, localPath, fileName: found.fileName, createdAt: nowIso() };
}
