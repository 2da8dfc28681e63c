// What the studio records on its keyframe, clip, narration and music tasks, and saving their
// results exactly once. The running-task store outlives a reload while the studio's state does
// not, so each task carries the shot or direction, set and member name it belongs to; after a
// reload the studio re-binds the tasks it has not shown yet and saves each result once, taking
// over a file that was already written when the reload came between the file and its record.
import { useStore } from '../../../shell/store';
import { savePageResultOnce } from '../../../services/tasks/pageTasks';
import type { PollResult } from '../../../services/tasks/pollTask';
import { getShopFiles } from '../../../services/gallery/shopFiles';
import { VIDEO_SET_CATEGORY, type ShotFileKind } from '../../../services/gallery/videoSetManifest';
import { joinLocal } from '../../../services/files/ProjectFolderService';
import { toPhysicalPath } from '../../../services/files/functionRegistry';
import { memberBytes, memberDisplayUrl, saveStudioMember, taggedBytes, type SavedMember, type SaveMemberRequest } from './saveMember';
import type { EngineTask } from '../../../services/tasks/submitTask';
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

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The member's name and the free names a later save of it takes ("…-001.png"). */
export function memberNamePattern(memberName: string): RegExp {
  const dot = memberName.lastIndexOf('.');
  const stem = dot > 0 ? memberName.slice(0, dot) : memberName;
  const ext = dot > 0 ? memberName.slice(dot) : '';
  return new RegExp(`^${escapeRe(stem)}(-\\d{3,4}|-\\d{13,})?${escapeRe(ext)}$`);
}

const sameBytes = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((x, i) => x === b[i]);

/** A file of this member whose bytes are exactly the result's: the save a reload cut short. */
async function writtenCopy(port: StudioPort, memberName: string, bytes: Uint8Array): Promise<string> {
  const shop = port.shop();
  if (!shop) return '';
  const files = shop.files ?? getShopFiles();
  const pattern = memberNamePattern(memberName);
  let names: string[];
  try {
    names = (await files.listProjectFiles(shop.rootPath, VIDEO_SET_CATEGORY)).map((e) => e.name).filter((n) => pattern.test(n));
  } catch {
    return '';
  }
  for (const name of names) {
    try {
      if (sameBytes(await files.readFile(shop.rootPath, VIDEO_SET_CATEGORY, name), bytes)) return name;
    } catch {
      /* unreadable: not this result */
    }
  }
  return '';
}

async function savedAt(port: StudioPort, req: SaveMemberRequest, name: string): Promise<SavedMember> {
  const shop = port.shop();
  const root = shop?.rootPath ?? '';
  return {
    name,
    localPath: joinLocal(root, toPhysicalPath(VIDEO_SET_CATEGORY), name),
    displayUrl: req.kind === 'image' || !shop ? '' : await memberDisplayUrl(root, VIDEO_SET_CATEGORY, name),
  };
}

/**
 * Saves a finished task's result into the set once. A result recorded as saved is answered as
 * it was saved; with `afterReload` a file already holding exactly these bytes is taken over.
 */
export async function saveResultOnce(
  port: StudioPort,
  taskId: number | string,
  req: SaveMemberRequest,
  { afterReload = false } = {},
): Promise<SavedMember> {
  const task = useStore.getState().runningTasks.find((t) => String(t.id) === String(taskId)) ?? {
    id: taskId,
    taskNo: '',
    taskType: '',
    status: 'success' as const,
    prompt: '',
    submittedAt: 0,
  };
  const out: { saved?: SavedMember } = {};
  // A keyframe carries the prompt and model of its task, as every saved picture does.
  const model = (task as EngineTask).model;
  if (req.kind === 'image' && !req.metadata) req = { ...req, metadata: { prompt: task.prompt, ...(model ? { model } : {}), taskType: task.taskType } };
  const [path] = await savePageResultOnce(task, async () => {
    let saved: SavedMember;
    if (afterReload && req.memberName) {
      const bytes = taggedBytes(await memberBytes(req.address, req.kind), req);
      const name = await writtenCopy(port, req.memberName, bytes);
      saved = name ? await savedAt(port, req, name) : await saveStudioMember(port, { ...req, bytes });
    } else {
      saved = await saveStudioMember(port, req);
    }
    out.saved = saved;
    return [saved.localPath];
  });
  if (out.saved) return out.saved;
  if (!path) throw new Error('结果未能保存');
  return savedAt(port, req, path.replace(/\\/g, '/').split('/').pop() ?? path);
}
