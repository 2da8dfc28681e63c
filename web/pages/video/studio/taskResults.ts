// What the studio records on its keyframe, clip, narration and music tasks: the shot or
// direction, set and member name each belongs to, and the plan the result saver saves its result
// by into the video set. The running-task store outlives a reload while the studio's state does
// not; after a reload the studio re-binds the tasks it has not shown yet and shows what the saver
// saved of each.
import { useStore } from '../../../shell/store';
import type { PollResult } from '../../../services/tasks/pollTask';
import { lastSegment } from '../../../services/gallery/shopFiles';
import { VIDEO_SET_CATEGORY, type ShotFileKind, type VideoSetStatusKind } from '../../../services/gallery/videoSetManifest';
import { joinLocal } from '../../../services/files/ProjectFolderService';
import { toPhysicalPath } from '../../../services/files/functionRegistry';
import type { PngImageMetadata } from '../../../services/files/pngMetadata';
import { savedEventually, settledSave, type VideoMemberPlan } from '../../../services/saving';
import { memberDisplayUrl, memberFileName, type MemberKind, type SavedMember } from './saveMember';
import type { StudioPort } from './port';
import type { CloneShot, Direction } from './types';

export type StudioTaskRole = 'keyframe' | 'clip' | 'narration' | 'music';

/** The page context of a studio task. */
export interface StudioTaskContext {
  role: StudioTaskRole;
  label: string;
  shotId?: string;
  shotIndex?: number;
  shotTitle?: string;
  directionId?: string;
  /** The video set the result belongs to, and the member name it is saved under. */
  groupId?: string;
  memberName?: string;
  /** Music only: "lyrics" when submitted in lyrics mode. */
  musicMode?: string;
}

/** The shot member each per-shot role is saved as. */
const SHOT_MEMBER: Record<Exclude<StudioTaskRole, 'music'>, ShotFileKind> = {
  keyframe: 'storyboardImage',
  clip: 'shotVideo',
  narration: 'shotAudio',
};

export function shotTaskContext(role: Exclude<StudioTaskRole, 'music'>, shot: CloneShot): StudioTaskContext {
  const memberName = shot.videoSetFiles?.[SHOT_MEMBER[role]];
  return {
    role,
    label: role === 'keyframe' ? `${shot.index}-${shot.title}` : `${shot.index}. ${shot.title}`,
    shotId: shot.id,
    shotIndex: shot.index,
    shotTitle: shot.title,
    ...(shot.videoSetGroupId ? { groupId: shot.videoSetGroupId } : {}),
    ...(memberName ? { memberName } : {}),
  };
}

/** A direction-level task; `set` names the video set and member its result is saved as. */
export function directionTaskContext(
  direction: Direction,
  role: StudioTaskRole = 'clip',
  set: { groupId?: string; memberName?: string } = {},
): StudioTaskContext {
  return {
    role,
    label: direction.label,
    directionId: direction.id,
    ...(set.groupId ? { groupId: set.groupId } : {}),
    ...(set.memberName ? { memberName: set.memberName } : {}),
  };
}

const ROLES: ReadonlySet<string> = new Set<StudioTaskRole>(['keyframe', 'clip', 'narration', 'music']);

/** The studio context a running task carries; undefined for other tasks. */
export function studioContextOf(taskId: number | string): StudioTaskContext | undefined {
  const task = useStore.getState().runningTasks.find((t) => String(t.id) === String(taskId));
  const ctx = task?.pageContext as Partial<StudioTaskContext> | undefined;
  return ctx && typeof ctx.role === 'string' && ROLES.has(ctx.role) && typeof ctx.label === 'string' ? (ctx as StudioTaskContext) : undefined;
}

/** The result of a finished task: its first address, else its first inline base64. */
export function firstResult(result: PollResult): string {
  return result.imageUrls?.[0] ?? result.base64Data?.[0] ?? '';
}

/** The kind of file each role's result is. */
export const ROLE_FILE: Record<StudioTaskRole, MemberKind> = { keyframe: 'image', clip: 'video', narration: 'audio', music: 'audio' };

/** The member of the video set a result is recorded as. */
function setMemberOf(ctx: StudioTaskContext): VideoSetStatusKind {
  if (ctx.role === 'music') return 'globalMusic';
  if (ctx.role === 'narration') return ctx.shotId ? 'shotAudio' : 'globalAudio';
  return ctx.role === 'keyframe' ? 'storyboardImage' : 'shotVideo';
}

/**
 * The plan a studio task is submitted with: its file into the video-set folder under the set's
 * member name (a timestamped name of its kind outside a set), recorded in the set's manifest.
 */
export function studioSavePlan(port: StudioPort, ctx: StudioTaskContext, metadata?: PngImageMetadata): VideoMemberPlan {
  const inSet = ctx.groupId && (ctx.shotId || ctx.role !== 'clip');
  return {
    kind: 'videoMember',
    root: port.shop()?.rootPath ?? '',
    ...(metadata ? { metadata } : {}),
    video: {
      groupId: inSet ? ctx.groupId! : '',
      ...(ctx.shotId ? { shotId: ctx.shotId } : {}),
      member: setMemberOf(ctx),
      fileName: memberFileName(ROLE_FILE[ctx.role], '', ctx.label, ctx.memberName),
      // A keyframe whose drawing fails is marked failed in its set, whether or not the studio is open.
      ...(ctx.role === 'keyframe' && inSet ? { failedEntry: true } : {}),
    },
  };
}

/** A member saved into the video-set folder, as the studio holds it. */
export async function savedAt(port: StudioPort, kind: MemberKind, path: string): Promise<SavedMember> {
  const root = port.shop()?.rootPath ?? '';
  const name = lastSegment(path);
  return {
    name,
    localPath: joinLocal(root, toPhysicalPath(VIDEO_SET_CATEGORY), name),
    displayUrl: kind === 'image' || !root ? '' : await memberDisplayUrl(root, VIDEO_SET_CATEGORY, name),
  };
}

export interface SaveOutcome {
  saved(member: SavedMember): unknown;
  /** The saver could not write it yet and tries again; `saved` follows once it has. */
  pending(reason: string): unknown;
}

/**
 * Shows what the result saver made of a finished task: its saved file, or its pending save with
 * the reason; a pending one is shown saved once a retry has written it. Settles after the first.
 */
export async function followSave(port: StudioPort, taskId: number | string, kind: MemberKind, on: SaveOutcome): Promise<void> {
  const shown = async (path: string | undefined) => {
    port.set((s) => ({ galleryRefreshKey: s.galleryRefreshKey + 1 }));
    await on.saved(await savedAt(port, kind, path ?? ''));
  };
  const first = await settledSave(taskId);
  if (first.state === 'saved') {
    await shown(first.paths[0]);
    return;
  }
  await on.pending(first.reason || '等待保存');
  void savedEventually(taskId)
    .then((s) => shown(s.paths[0]))
    .catch((e) => console.warn('[ImageToVideo] 保存后的结果未能显示:', e));
}
