// A set position's member file: its save plan, decided at the click (its file named by the set's
// title, the position and its place, with the PNG text of the click, and its entry in the set
// file under the set header as it stood then), which the result saver carries out; and where a
// member file lies.
import { readPngMetadata } from '../../../services/files/pngMetadata';
import { toPhysicalPath } from '../../../services/files/functionRegistry';
import { buildSetFileName } from '../../../services/gallery/galleryNaming';
import { setFolderCategory, type SetManifestBase } from '../../../services/gallery/setManifest';
import { getShopFiles, type ShopFiles } from '../../../services/gallery/shopFiles';
import type { SetMemberPlan } from '../../../services/saving';
import type { SetPageFolder, SetTaskContext } from './setRun';

export interface MemberRef {
  root: string;
  /** The set's gallery folder key ("zhutu-haibao"). */
  folder: string;
  groupId: string;
  positionId: string;
}

/** The physical path of a member file: root, the folder's physical name, the file. */
export function setMemberPath(root: string, folder: string, fileName: string): string {
  return `${root.replace(/\\/g, '/').replace(/\/+$/, '')}/${toPhysicalPath(setFolderCategory(folder))}/${fileName}`;
}

/**
 * The member file a first pass of this slot already wrote under `fileName` (saved as PNG), else
 * ''. Only a file whose metadata names the same group and position counts as the slot's own.
 */
export async function writtenMemberFile(ref: MemberRef, fileName: string, files: ShopFiles = getShopFiles()): Promise<string> {
  const name = fileName.replace(/\.[^.]+$/, '.png');
  let bytes: Uint8Array;
  try {
    bytes = await files.readFile(ref.root, setFolderCategory(ref.folder), name);
  } catch {
    return '';
  }
  const meta = readPngMetadata(bytes);
  return meta.group_id === ref.groupId && meta.position_id === ref.positionId ? name : '';
}

export interface MemberPlanInputs {
  folder: Pick<SetPageFolder, 'dir' | 'route'>;
  /** The shop at the click; '' leaves it to the shop open when the result is saved. */
  root: string;
  storeName: string;
  /** The set header at the click. */
  header: SetManifestBase;
  /** PNG text at the click; its model is the model's shown name. */
  metadata: Record<string, string>;
  /** The run's positions in screen order, whatever order they finish in. */
  positionOrder?: string[];
}

/** The save plan of one position's task; a regeneration keeps the header the set file has. */
export function setMemberPlan(ctx: SetTaskContext, m: MemberPlanInputs): SetMemberPlan {
  return {
    kind: 'setMember',
    root: m.root,
    name: {
      route: m.folder.route,
      storeName: m.storeName,
      uniqueGroupPrefix: ctx.groupId,
      pageIndex: ctx.imageSeq,
      pageLabel: ctx.positionLabel,
      // The extension follows the picture as it is written.
      fileName: buildSetFileName(ctx.setTitle, ctx.positionLabel, ctx.imageSeq, '.png'),
    },
    metadata: m.metadata,
    set: {
      folder: m.folder.dir,
      groupId: ctx.groupId,
      // A first pass records a failed position; a regeneration leaves the entry it has.
      ...(ctx.regenerate ? {} : { failedEntry: true }),
      slot: {
        positionId: ctx.positionId,
        positionLabel: ctx.positionLabel,
        prompt: ctx.prompt,
        imageSeq: ctx.imageSeq,
        setTitle: ctx.setTitle,
        ...(ctx.layout ? { layout: ctx.layout as unknown as Record<string, unknown> } : {}),
      },
      header: m.header,
      ...(ctx.regenerate ? { keepHeader: true } : m.positionOrder ? { positionOrder: m.positionOrder } : {}),
    },
  };
}
