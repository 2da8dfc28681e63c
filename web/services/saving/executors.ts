// One executor per kind of result: each carries out a plan through the shop's existing savers
// (pictures through saveImage, set files through the set manifest's queue, video members
// through the video manifest's queue). A file already written by an earlier try is not
// written again; what fails throws a SaveFailure naming the step, and the result stays pending.
import { base64ToBytes, bytesToBase64, downloadFile } from '../files/downloadFile';
import { ProjectFolderService } from '../files/ProjectFolderService';
import { getGalleryDirByRoute, toPhysicalPath } from '../files/functionRegistry';
import { groupMemberFileName } from '../files/memberFileName';
import { addImageMetadata, isPng, metadataEntries, readPngMetadata } from '../files/pngMetadata';
import { isDesktopShell } from '../hostKit';
import { saveImage, saveToWork, withExtension } from '../files/saveImage';
import { requestGalleryReload } from '../gallery/galleryEvents';
import { setFolderCategory, setManifestFileName, updateSetManifest } from '../gallery/setManifest';
import { getShopFiles, lastSegment } from '../gallery/shopFiles';
import { VIDEO_SET_CATEGORY, updateVideoSetStatus } from '../gallery/videoSetManifest';
import type { RunningTask } from '../cloud/taskTypes';
import { buildSetFileName } from '../gallery/galleryNaming';
import { blendInpaint } from './inpaintBlend';
import type { AudioPlan, FilePlan, InpaintPlan, NameParts, PicturePlan, ReportPlan, SaveKind, SavePlan, SetMemberPlan, SetTarget, VideoMemberPlan, WorksCopyPlan } from './savePlan';

/** A failed step of a save, with the reason the seller reads. */
export class SaveFailure extends Error {}

const detail = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : String(e ?? '')) || '未知错误';

async function step<T>(what: '下载结果失败' | '写入文件失败', job: () => Promise<T>): Promise<T> {
  try {
    return await job();
  } catch (e) {
    if (e instanceof SaveFailure) throw e;
    throw new SaveFailure(`${what}：${detail(e)}`);
  }
}

export interface SaveJob<P extends SavePlan = SavePlan> {
  task: RunningTask;
  plan: P;
  /** The shop the files go into. */
  root: string;
  /** Files written by earlier tries, by result position. */
  written: ReadonlyArray<string | null>;
  entryWritten: boolean;
  /** The save takes over one a reload or restart cut off: a file may be written but not recorded. */
  resumed?: boolean;
  recordFile(index: number, path: string): void;
  recordEntry(): void;
  /** The first number of a numbered member's `count` pictures (see NameParts.numbered). */
  firstSerial(count: number): number;
}

export type Executor<P extends SavePlan = SavePlan> = (job: SaveJob<P>) => Promise<void>;

/** The task's pictures: inline data first (it needs no download), else the service addresses. */
export function pictureInputs(task: RunningTask): Array<string | Uint8Array> {
  const inline = (task.resultData?.base64Data ?? []).filter((b) => typeof b === 'string' && b !== '');
  if (inline.length) return inline.map((b) => base64ToBytes(b.startsWith('data:') ? b.slice(b.indexOf(',') + 1) : b));
  return (task.resultData?.imageUrls ?? []).filter((u) => typeof u === 'string' && u !== '');
}

const mediaAddress = (task: RunningTask) => task.resultData?.imageUrls?.find((u) => !!u) || task.resultUrl || task.resultData?.base64Data?.find((b) => !!b) || '';

const BARE_BASE64 = /^[A-Za-z0-9+/=\s]+$/;
const ADDRESS = /^(data:|blob:|https?:|asset:|file:|\/)/i;

/** A speech answer may carry its file as bare base64, which is the file itself, not an address. */
const mediaInput = (address: string): string | Uint8Array => {
  const v = address.trim();
  return !ADDRESS.test(v) && v.length >= 16 && BARE_BASE64.test(v) ? base64ToBytes(v.replace(/\s+/g, '')) : v;
};

const bytesOf = (input: string | Uint8Array) => (typeof input === 'string' ? step('下载结果失败', () => downloadFile(input)) : Promise.resolve(input));

function needPictures(task: RunningTask): Array<string | Uint8Array> {
  const inputs = pictureInputs(task);
  if (!inputs.length) throw new SaveFailure('下载结果失败：服务未返回图片');
  return inputs;
}

/** The path a save answers for a file of the shop, as the host or the browser folder gives it. */
const shopPath = (root: string, category: string, name: string) =>
  isDesktopShell() ? `${root.replace(/\\/g, '/').replace(/\/+$/, '')}/${toPhysicalPath(category)}/${name}` : `${category}/${name}`;

/**
 * The file a cut-off save wrote under the member name the plan gives it, when its PNG text is the
 * plan's: it is taken over instead of being written a second time.
 */
async function writtenBefore(job: SaveJob<PicturePlan | SetMemberPlan>, parts: NameParts): Promise<string> {
  // A member name chosen at the click is the name the file was written under (written as PNG).
  const name = parts.fileName ? withExtension(parts.fileName, '.png') : groupMemberFileName(parts);
  const folder = parts.subDir || (parts.route ? getGalleryDirByRoute(parts.route) : '');
  if (!name || !folder || !job.plan.metadata) return '';
  const category = `gallery/${folder}`;
  let bytes: Uint8Array;
  try {
    bytes = await ProjectFolderService.readFile(job.root, category, name);
  } catch {
    return '';
  }
  const text = readPngMetadata(bytes);
  if (!metadataEntries(job.plan.metadata).every(([k, v]) => text[k] === v)) return '';
  return shopPath(job.root, category, name);
}

/** The name parts of the task's i-th picture. */
function namePartsAt(job: SaveJob<PicturePlan | SetMemberPlan>, i: number, count: number): NameParts {
  const { numbered, ...parts } = job.plan.name;
  if (!numbered) return { ...parts, pageIndex: (parts.pageIndex ?? 1) + i };
  const serial = job.firstSerial(count) + i;
  return { ...parts, pageIndex: serial, fileName: buildSetFileName(numbered.title, numbered.part, serial) };
}

async function galleryPictures(job: SaveJob<PicturePlan | SetMemberPlan>): Promise<string[]> {
  const { plan, root } = job;
  const inputs = needPictures(job.task);
  const out: string[] = [];
  for (let i = 0; i < inputs.length; i++) {
    const parts = namePartsAt(job, i, inputs.length);
    const done = job.written[i] || (job.resumed ? await writtenBefore(job, parts) : '');
    if (done) {
      if (!job.written[i]) job.recordFile(i, done);
      out.push(done);
      continue;
    }
    const imageData = await bytesOf(inputs[i]);
    const path = await step('写入文件失败', () =>
      saveImage({ rootPath: root, imageData, ...parts, metadata: plan.metadata }),
    );
    job.recordFile(i, path);
    out.push(path);
  }
  return out;
}

async function worksCopies(job: SaveJob, offset: number): Promise<void> {
  const works = job.plan.works;
  if (!works) return;
  const inputs = needPictures(job.task);
  for (let i = 0; i < inputs.length; i++) {
    if (job.written[offset + i]) continue;
    const input = inputs[i];
    const url = typeof input === 'string' ? input : `data:image/png;base64,${bytesToBase64(input)}`;
    const name = works.namePrefix ? `${works.namePrefix}_${String(job.task.id)}_${i + 1}.png` : undefined;
    const path = await step('写入文件失败', () => saveToWork(job.root, url, works.category, works.sub, job.plan.metadata, name));
    job.recordFile(offset + i, path);
  }
}

const picture: Executor<PicturePlan> = async (job) => {
  const saved = await galleryPictures(job);
  await worksCopies(job, saved.length);
};

/** The member's entry in its set file, once, through the file's queue. */
async function setEntry(job: SaveJob, set: SetTarget, saved: string): Promise<void> {
  if (job.entryWritten) return;
  await step('写入文件失败', () =>
    updateSetManifest(
      job.root,
      set.folder,
      set.groupId,
      {
        ...set.slot,
        fileName: lastSegment(saved),
        ...(set.withPath ? { localPath: saved } : {}),
        ...(set.bare ? {} : { status: 'success', error: undefined, taskId: String(job.task.id), updatedAt: new Date().toISOString() }),
      },
      set.header,
      { keepStoredHeader: Boolean(set.keepHeader), ...(set.order ? { order: set.order } : {}), ...(set.positionOrder ? { positionOrder: set.positionOrder } : {}) },
    ),
  );
  job.recordEntry();
  // The picture's own announcement may have been read before its entry was there.
  announce(job.root, setFolderCategory(set.folder), setManifestFileName(set.groupId));
}

// The entry follows its picture at once: a works copy that is slow or fails does not keep the
// set file showing a drawn member as queued. A save cut off between the two finds its picture
// recorded (or written under the plan's name) and writes only the entry.
const setMember: Executor<SetMemberPlan> = async (job) => {
  const saved = await galleryPictures(job);
  await setEntry(job, job.plan.set, saved[0]);
  await worksCopies(job, saved.length);
};

/** The file a gallery reload should show: the tab and category of a shop category path. */
function announce(root: string, category: string, path: string): void {
  const [tab, ...rest] = category.split('/');
  if (tab === 'gallery' || tab === 'materials') requestGalleryReload({ rootPath: root, tab: tab as 'gallery', category: rest.join('/'), path });
}

const inpaint: Executor<InpaintPlan> = async (job) => {
  const { category, fileName, blend, set } = job.plan;
  let path = job.written[0];
  if (!path) {
    const [result, source, mask] = await Promise.all([bytesOf(needPictures(job.task)[0]), bytesOf(blend.source), bytesOf(blend.mask)]);
    const bytes = await blendInpaint(result, source, mask, blend);
    const files = getShopFiles();
    // A cut-off save wrote under the name of the click already: it is taken over, not written twice.
    const there = job.resumed && (await files.fileExists(job.root, category, fileName).catch(() => false));
    path = there ? shopPath(job.root, category, fileName) : await step('写入文件失败', () => files.saveFile(job.root, category, fileName, bytes));
    job.recordFile(0, path);
    announce(job.root, category, path);
  }
  if (set) await setEntry(job, set, path);
};

async function mediaFile(job: SaveJob, category: string, fileName: string): Promise<string> {
  if (job.written[0]) return job.written[0];
  const address = mediaAddress(job.task);
  if (!address) throw new SaveFailure('下载结果失败：服务未返回文件');
  const fetched = await bytesOf(mediaInput(address));
  const meta = job.plan.metadata;
  const bytes = meta && isPng(fetched) ? addImageMetadata(fetched, meta) : fetched;
  const path = await step('写入文件失败', () => getShopFiles().saveFile(job.root, category, fileName, bytes));
  job.recordFile(0, path);
  return path;
}

const videoMember: Executor<VideoMemberPlan> = async (job) => {
  const v = job.plan.video;
  const category = v.category || VIDEO_SET_CATEGORY;
  const path = await mediaFile(job, category, v.fileName);
  // A member of no video set is a file of the set folder only.
  if (job.entryWritten || !v.groupId) return;
  await step('写入文件失败', () =>
    updateVideoSetStatus(
      v.groupId,
      v.shotId ?? null,
      v.member,
      'success',
      { fileName: lastSegment(path), ...(v.member === 'finalVideo' && v.category ? { category: v.category } : {}) },
      { rootPath: job.root },
    ),
  );
  job.recordEntry();
};

const audio: Executor<AudioPlan> = async (job) => {
  const path = await mediaFile(job, job.plan.category, job.plan.fileName);
  requestGalleryReload({ rootPath: job.root, tab: 'gallery', category: job.plan.category, path });
};

const report: Executor<ReportPlan> = async (job) => {
  if (job.written[0]) return;
  const text = job.task.resultData?.analysis ?? '';
  if (!text) throw new SaveFailure('下载结果失败：服务未返回报告');
  const lines = [`# ${job.plan.title}`, ''];
  if (job.task.prompt) lines.push(`> 提示词: ${job.task.prompt}`, '');
  lines.push(text);
  const path = await step('写入文件失败', () =>
    ProjectFolderService.saveFile(job.root, job.plan.category, job.plan.fileName, new TextEncoder().encode(lines.join('\n')), { neverOverwrite: true }),
  );
  job.recordFile(0, path);
};

const file: Executor<FilePlan> = async (job) => {
  if (job.written[0]) return;
  const { category, fileName } = job.plan;
  const bytes = await bytesOf(needPictures(job.task)[0]);
  const files = getShopFiles();
  // A save a reload cut off may have written the file already: the same bytes under its name are taken over.
  if (job.resumed && (await files.fileExists(job.root, category, fileName).catch(() => false))) {
    const there = await files.readFile(job.root, category, fileName).catch(() => null);
    if (there && there.length === bytes.length && there.every((b, i) => b === bytes[i])) {
      job.recordFile(0, shopPath(job.root, category, fileName));
      return;
    }
  }
  const path = await step('写入文件失败', () => files.saveFile(job.root, category, fileName, bytes));
  job.recordFile(0, path);
  const [tab, ...rest] = category.split('/');
  requestGalleryReload({ rootPath: job.root, tab: tab as 'gallery', category: rest.join('/'), path });
};

const worksCopy: Executor<WorksCopyPlan> = (job) => worksCopies(job, 0);

/** The executor of each kind of result. */
export const EXECUTORS: { [K in SaveKind]: Executor<Extract<SavePlan, { kind: K }>> } = {
  picture,
  setMember,
  videoMember,
  audio,
  report,
  file,
  inpaint,
  worksCopy,
};
