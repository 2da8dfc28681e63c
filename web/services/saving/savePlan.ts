// What a paid task's result becomes once it is finished, decided when the seller clicks: the kind
// of result, the shop, the folder and the name parts, the set slot, and the PNG text and set
// header as they stood then. The plan travels with the task record, so nothing is read back from
// a page's state when the result is saved, after a reload or a restart as well.
import type { SetManifestBase, SetSlot, SetSlotOrder } from '../gallery/setManifest';
import type { VideoSetStatusKind } from '../gallery/videoSetManifest';
import type { GroupMemberNameOptions } from '../files/memberFileName';
import type { PngImageMetadata } from '../files/pngMetadata';
import type { BlendInputs } from './inpaintBlend';
import { getCanonicalModelName } from '../models/modelsConfig';

/**
 * How a picture's file is named and where in the gallery it goes: the parts `saveImage` takes
 * (the route or folder, store name, group prefix, page number of the task's first picture and
 * page label; further pictures of one task count on from that number).
 */
export interface NameParts extends GroupMemberNameOptions {
  /** A member name chosen at the click; its extension follows what is written. */
  fileName?: string;
  /**
   * Members named "<title>-<part>-NNN" instead, NNN counted from 1 across the tasks of the group
   * (uniqueGroupPrefix) in the order their results arrive; the number is also the page index.
   */
  numbered?: { title: string; part: string };
}

/** A copy into the works library besides the gallery file. */
export interface WorksCopy {
  category: string;
  sub?: string;
  /** Copies named "<prefix>_<task>_<n>.png" (n from 1) instead of "work_<time>.png". */
  namePrefix?: string;
}

interface PlanCommon {
  /** The shop open at the click; '' when none was, and then the shop open at the save. */
  root: string;
  /** PNG text: prompt, the model's shown name, parameters, as at the click. */
  metadata?: PngImageMetadata;
  works?: WorksCopy;
}

/** The result item's entry in the local works list, made once all of the item's tasks are saved. */
export interface WorksListPlan {
  /** The item: one entry per item, however many tasks it has. */
  item: string;
  title: string;
  width: number;
  height: number;
  /** Every task of the item in its order (a batch of sizes); the task alone when absent. */
  tasks?: string[];
}

/** Pictures into a gallery category. */
export interface PicturePlan extends PlanCommon {
  kind: 'picture';
  name: NameParts;
  worksList?: WorksListPlan;
}

export interface SetTarget {
  /** The set's gallery folder ("zhutu-haibao" or "gallery/zhutu-haibao"). */
  folder: string;
  groupId: string;
  /** The member's slot: its fields at the click; the saver adds file name, status and task. */
  slot: Partial<SetSlot> & { positionId: string };
  /** The set header at the click; it makes the file when none is there yet. */
  header: SetManifestBase;
  /** A later member (a regenerated screen, an inpainted card): the file's own header stays. */
  keepHeader?: boolean;
  order?: SetSlotOrder;
  /** The set's slots in this order of their ids, whatever order they finish in. */
  positionOrder?: string[];
  /** The entry holds the slot's fields and the file name only (no status, task id or time). */
  bare?: boolean;
  /** The entry also holds the saved file's path (`localPath`), for sets reopened by it. */
  withPath?: boolean;
  /** A task that fails marks its slot failed with the service's reason (the file's header kept). */
  failedEntry?: boolean;
}

/** One picture of an image set: its file, then its entry in the set file. */
export interface SetMemberPlan extends PlanCommon {
  kind: 'setMember';
  name: NameParts;
  set: SetTarget;
}

/** A keyframe, clip, narration, music or film of a video set, recorded in its manifest. */
export interface VideoMemberPlan extends PlanCommon {
  kind: 'videoMember';
  video: {
    groupId: string;
    shotId?: string;
    member: VideoSetStatusKind;
    fileName: string;
    /** Folder of the file; the video set's folder when absent. */
    category?: string;
    /** A task that fails marks its member failed in the manifest with the service's reason. */
    failedEntry?: boolean;
  };
}

/** Narration or music on its own, into a folder of the shop. */
export interface AudioPlan extends PlanCommon {
  kind: 'audio';
  category: string;
  fileName: string;
}

/** An analysis report as a Markdown file. */
export interface ReportPlan extends PlanCommon {
  kind: 'report';
  category: string;
  fileName: string;
  title: string;
}

/**
 * A result's file written as it came (no conversion, no added text) under a name chosen at the
 * click, into a category of the shop ("materials/白底图", "gallery/zhineng-tuotu").
 */
export interface FilePlan extends PlanCommon {
  kind: 'file';
  category: string;
  fileName: string;
}

/**
 * An inpainted picture: the service's result blended into the submitted picture outside the
 * mask, written as `fileName` into `category` of the root (beside its source); a set member's
 * entry also goes into its set file. The blend's picture and mask are addresses, never bytes.
 */
export interface InpaintPlan extends PlanCommon {
  kind: 'inpaint';
  category: string;
  fileName: string;
  blend: BlendInputs;
  set?: SetTarget;
}

/** Pictures into the works library only. */
export interface WorksCopyPlan extends PlanCommon {
  kind: 'worksCopy';
  works: WorksCopy;
}

export type SavePlan = PicturePlan | SetMemberPlan | VideoMemberPlan | AudioPlan | ReportPlan | FilePlan | InpaintPlan | WorksCopyPlan;
export type SaveKind = SavePlan['kind'];

/** The model as the PNG text names it: its name, never the id a page may hold. */
export function modelTextOf(model: string | number | null | undefined): string | undefined {
  return getCanonicalModelName(model);
}

/** The plan as it is kept: a plain copy, so a page's later edits of its state cannot reach it. */
export function frozenPlan<P extends SavePlan>(plan: P): P {
  const copy = JSON.parse(JSON.stringify(plan)) as P;
  if (copy.metadata && copy.metadata.model !== undefined && copy.metadata.model !== null) {
    const named = modelTextOf(String(copy.metadata.model));
    if (named) copy.metadata.model = named;
  }
  return copy;
}
