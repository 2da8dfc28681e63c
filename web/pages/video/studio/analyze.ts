// The two storyboard analyses: "生成分镜" reads product and style images and writes a new
// storyboard for the chosen direction; "分解成分镜" copies a reference video's rhythm and
// camera work for the product. Each new storyboard set becomes a video set in the shop.
import { submitTask } from '../../../services/tasks/submitTask';
import { pollTask, type PollResult } from '../../../services/tasks/pollTask';
import { makeVideoStoryboardSetId, withStoryboardSetId, type VideoDirectionInput } from '../../../services/gallery/videoSetManifest';
import { createVideoSet } from '../../../services/saving';
import { getCanonicalModelName } from '../../../services/models/modelsConfig';
import { buildCloneAnalysisPrompt, buildMergedAnalysisPrompt } from './analysisPrompts';
import { checkDirectionContract, checkPersonaPolicy } from './checks';
import {
  parseCloneDirection,
  parseCloneShotList,
  parseCreativeBrief,
  parseStoryboardAnalysis,
  productFactsSummary,
  shotSetPrefix,
} from './parse';
import type { StudioPort } from './port';
import { builtInDirections } from './vocabulary';
import type { CloneShot, Direction, GlobalAudioPlan, StudioState } from './types';
import { rejectionText } from '../../../services/rejectionText';

export const MAX_ANALYSIS_IMAGES = 7;
export const ANALYSIS_WAIT = { timeoutMs: 600000, intervalMs: 3000, preferWebSocket: false } as const;

/** Product images first, then style images. */
export function studioImages(state: Pick<StudioState, 'productImages' | 'refImages'>): string[] {
  return [...state.productImages, ...state.refImages];
}

export function enabledDirectionsOf(state: Pick<StudioState, 'directions' | 'enabledDirections'>): Direction[] {
  return state.enabledDirections.map((id) => state.directions.find((d) => d.id === id)).filter((d): d is Direction => !!d);
}

/** The answer text of a finished analysis: its text, else its first result address. */
export function answerTextOf(result: PollResult): string {
  return (result.resultText ?? result.imageUrls?.[0] ?? '').trim();
}

/**
 * Gives every storyboard set of `shots` a fresh set id and a video set in the shop. Without
 * a chosen shop the shots keep their ids and no files are written.
 */
export async function storeStoryboardSets(port: StudioPort, shots: CloneShot[], directions: Direction[]): Promise<CloneShot[]> {
  const shop = port.shop();
  if (!shop) return shots;
  const s = port.get();
  const sets = new Map<string, CloneShot[]>();
  for (const shot of shots) {
    const key = shotSetPrefix(shot.id);
    if (!sets.has(key)) sets.set(key, []);
    sets.get(key)!.push(shot);
  }
  const out: CloneShot[] = [];
  for (const [prefix, group] of sets) {
    const setId = makeVideoStoryboardSetId();
    const directionId = prefix.split('-')[0];
    const direction = directions.find((d) => d.id === directionId) ?? directions[0];
    const renamed = group.map((shot) => ({ ...shot, id: withStoryboardSetId(shot.id, setId) }));
    const stored = await createVideoSet(renamed, direction as unknown as VideoDirectionInput, setId, {
      rootPath: shop.rootPath,
      shopName: shop.name,
      ...(shop.files ? { files: shop.files } : {}),
      source: {
        mode: s.mode,
        ratio: s.ratio,
        resolution: s.resolution,
        totalDuration: s.totalDuration,
        modelName: getCanonicalModelName(s.selectedVideoModel) ?? s.selectedVideoModel,
      },
    });
    out.push(...(stored as CloneShot[]));
  }
  return out;
}

function directionName(d: Direction | undefined): string {
  return d?.label || d?.id || '当前方向';
}

function applyAudioPlan(d: Direction, plan: GlobalAudioPlan | undefined): Direction {
  if (!plan) return d;
  const str = (v: unknown) => (typeof v === 'string' ? v : '');
  return {
    ...d,
    globalTtsScript: str(plan.ttsFullScript) || d.globalTtsScript,
    globalMusicDesc: str(plan.backgroundMusic) || d.globalMusicDesc,
    globalTtsStyle: str(plan.ttsStyle) || d.globalTtsStyle,
  };
}

// ---------------------------------------------------------------------------
// Product mode
// ---------------------------------------------------------------------------

export async function analyzeProduct(port: StudioPort): Promise<void> {
  const start = port.get();
  const images = studioImages(start);
  if (images.length === 0) return port.toast('error', '请先上传至少一张商品/参考图');
  const enabled = enabledDirectionsOf(start);
  if (enabled.length === 0) return port.toast('error', '请至少选择一个视频方向');
  port.toast('info', '正在分析商品与参考图资源，并编排视频分镜');
  port.set({ analyzingProduct: true });
  try {
    const imageRoles = [...start.productImages.map(() => 'product_reference'), ...start.refImages.map(() => 'style_reference')];
    const submitted = await submitTask({
      taskType: 'image_analysis',
      prompt: buildMergedAnalysisPrompt(enabled, start.totalDuration, start.productDirectorSettings, start.supplementalHint),
      model: start.selectedImageAnalysisModel || undefined,
      images: images.slice(0, MAX_ANALYSIS_IMAGES),
      extra: {
        mode: 'reference_image_video',
        params: {
          analysisKind: 'image_to_video_merged_analysis',
          productImageCount: start.productImages.length,
          referenceImageCount: start.refImages.length,
          imageRoles,
          directionIds: enabled.map((d) => d.id),
        },
      },
    });
    const result = await pollTask(submitted.taskId, ANALYSIS_WAIT);
    if (!result.success) return port.toast('error', `创意简报分析失败：${result.error || '未知错误'}`);
    const answer = answerTextOf(result);
    if (!answer) return port.toast('error', '创意简报分析返回为空');

    const brief = parseCreativeBrief(answer);
    port.set({ productAnalysisText: answer, storyboardWarnings: [] });
    const first = enabled[0];
    if (productFactsSummary(brief.productFacts).length < 60) {
      port.addWarnings([
        `方向「${directionName(first)}」：商品分析资料信息量过少（<60 字），可能影响分镜质量，请提交视频前人工确认动作和商品事实。`,
      ]);
    }
    const unplanned = enabled.filter(
      (d) => !brief.campaignPlans.some((p) => p.directionId === d.id || (!!p.directionLabel && p.directionLabel === d.label)),
    ).length;
    if (unplanned > 0) port.toast('warning', `创意简报缺少 ${unplanned} 个方向分工，已依据商品事实补充当前方向编排`);

    const builtIns = builtInDirections();
    let parsed;
    try {
      parsed = parseStoryboardAnalysis(answer, builtIns, start.totalDuration);
    } catch (e) {
      const text = `商品分析完成但分镜编排解析失败：${rejectionText(e)}。建议重新点击分析重试。`;
      port.addWarnings([text]);
      return port.toast('error', text);
    }

    const policy = brief.productFacts.personaPolicy;
    const shots = parsed.cloneShots.map((s) => ({ ...s, personaPolicy: policy }));
    const checked = parsed.directions.find((d) => d.id === first.id) ?? { ...first, semanticEvidence: [], tvcCreativeContract: undefined };
    const label = directionName(first);
    const warnings = [
      ...checkPersonaPolicy(policy, shots).map((f) => `方向「${label}」：${f.message}`),
      ...checkDirectionContract(checked, shots, 'contract').map((w) => `[${w.code}] 方向「${label}」：${w.message}`),
      ...(parsed.durationWarning ? [`[DURATION_WARNING] 方向「${label}」：${parsed.durationWarning}`] : []),
    ];
    port.addWarnings(warnings);

    const activeDirectionId = parsed.directions[0]?.id ?? builtIns[0].id;
    let directions = builtIns.map((d) => parsed.directions.find((p) => p.id === d.id) ?? d);
    for (const p of parsed.directions) if (!directions.some((d) => d.id === p.id)) directions.push(p);
    directions = directions.map((d) => (d.id === activeDirectionId ? applyAudioPlan(d, parsed.globalAudioPlan) : d));

    const stored = await storeStoryboardSets(port, shots, directions);
    port.set((s) => ({
      directions,
      cloneShots: stored,
      activeSetId: stored[0] ? shotSetPrefix(stored[0].id) : s.activeSetId,
      activeDirectionId,
      galleryRefreshKey: s.galleryRefreshKey + 1,
    }));
    if (parsed.durationWarning) port.toast('warning', parsed.durationWarning);
    port.toast('success', `已生成 ${parsed.directions.length} 个方向，${stored.length} 个分镜`);
  } catch (e) {
    port.toast('error', rejectionText(e, '商品图片分析失败'));
  } finally {
    port.set({ analyzingProduct: false });
  }
}

// ---------------------------------------------------------------------------
// Clone mode
// ---------------------------------------------------------------------------

function dataUrlToBlob(url: string): Blob {
  const comma = url.indexOf(',');
  const head = url.slice(5, comma);
  const mime = head.split(';')[0] || 'application/octet-stream';
  const body = url.slice(comma + 1);
  if (/;base64/i.test(head)) {
    const bin = atob(body);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return new Blob([bytes], { type: mime });
  }
  return new Blob([decodeURIComponent(body)], { type: mime });
}

/** A video's length in seconds from its metadata; 0 when it cannot be read. Data addresses load through a blob. */
export function measureVideoSeconds(url: string, timeoutMs = 20000): Promise<number> {
  return new Promise((resolve) => {
    if (typeof document === 'undefined' || !url) return resolve(0);
    let objectUrl: string | null = null;
    const video = document.createElement('video');
    let settled = false;
    const done = (seconds: number) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      video.removeAttribute('src');
      video.load?.();
      if (objectUrl) URL.revokeObjectURL(objectUrl);
      resolve(Number.isFinite(seconds) && seconds > 0 ? seconds : 0);
    };
    const timer = setTimeout(() => done(0), timeoutMs);
    video.preload = 'metadata';
    video.muted = true;
    video.onloadedmetadata = () => done(video.duration);
    video.onerror = () => done(0);
    try {
      if (url.startsWith('data:')) {
        objectUrl = URL.createObjectURL(dataUrlToBlob(url));
        video.src = objectUrl;
      } else {
        video.src = url;
      }
    } catch {
      done(0);
    }
  });
}

/** Measures a reference video and remembers its length for the clone analysis. */
export async function measureReferenceVideo(port: StudioPort, url: string): Promise<number> {
  const seconds = await measureVideoSeconds(url);
  if (seconds > 0) port.set((s) => ({ referenceVideoDurations: { ...s.referenceVideoDurations, [url]: seconds } }));
  return seconds;
}

export async function analyzeClone(port: StudioPort): Promise<void> {
  const start = port.get();
  const allImages = studioImages(start);
  if (allImages.length === 0) return port.toast('error', '请先上传至少一张商品/参考图');
  const video = start.referenceVideos[0];
  if (!video) return port.toast('error', '请先上传参考视频');
  port.set({ storyboardWarnings: [], analyzingClone: true });
  try {
    const images = allImages.slice(0, MAX_ANALYSIS_IMAGES);
    let seconds = Math.floor(start.referenceVideoDurations[video] ?? 0);
    if (!(seconds > 0) && video.startsWith('data:')) seconds = Math.floor(await measureReferenceVideo(port, video));
    if (!(seconds > 0)) {
      port.addWarnings([
        '无法获取参考视频真实时长（video.duration 读取失败）；请重新上传参考视频，或检查视频文件是否完整可读。任务已拦截，未提交 LLM 分析。',
      ]);
      return port.toast('error', '无法读取参考视频时长，请重新上传参考视频');
    }
    const productCount = Math.min(start.productImages.length, images.length);
    const submitted = await submitTask({
      taskType: 'video_clone_analysis',
      prompt: buildCloneAnalysisPrompt(productCount, images.length, seconds, start.supplementalHint),
      model: start.selectedVideoAnalysisModel || undefined,
      images,
      extra: {
        mode: 'video_clone',
        video_url: video,
        params: { analysisKind: 'shot_list', productImageCount: productCount, totalImageCount: images.length, video_duration_seconds: seconds },
      },
    });
    port.toast('info', '已提交视频复刻分析，正在拆解镜头');
    const result = await pollTask(submitted.taskId, ANALYSIS_WAIT);
    if (!result.success) return port.toast('error', result.error || '视频复刻分析失败');
    const answer = answerTextOf(result);
    port.set({ cloneAnalysisText: answer });

    let parsedDirection;
    let shots: CloneShot[];
    try {
      parsedDirection = parseCloneDirection(answer);
      shots = parseCloneShotList(answer);
    } catch (e) {
      const text = `视频复刻分析文本已返回，但解析失败未创建分镜：${rejectionText(e)}。建议重新点击"分解成分镜"，或调整参考视频/图片后重试。`;
      port.addWarnings([text]);
      return port.toast('error', text);
    }

    const plan = parsedDirection.globalAudioPlan;
    const str = (v: unknown) => (typeof v === 'string' ? v : '');
    const directions = parsedDirection.directions.map((d, i) =>
      plan && (i === 0 || d.id === parsedDirection.activeDirectionId)
        ? {
            ...d,
            adCopy: str(plan.ttsFullScript) || d.adCopy,
            globalTtsScript: str(plan.ttsFullScript) || d.globalTtsScript,
            globalMusicDesc: str(plan.backgroundMusic) || d.globalMusicDesc,
            backgroundAudio: str(plan.backgroundMusic) || d.backgroundAudio,
            globalTtsStyle: str(plan.ttsStyle) || d.globalTtsStyle,
          }
        : d,
    );
    const stored = await storeStoryboardSets(port, shots, directions.length ? directions : port.get().directions);
    port.set((s) => ({
      cloneDirections: directions,
      cloneShots: [...s.cloneShots, ...stored],
      activeSetId: stored[0] ? shotSetPrefix(stored[0].id) : s.activeSetId,
      galleryRefreshKey: s.galleryRefreshKey + 1,
    }));
    port.toast('success', `已解析 ${directions.length || 1} 个复刻方向，${stored.length} 个镜头`);
  } catch (e) {
    port.toast('error', rejectionText(e, '视频复刻分析失败'));
  } finally {
    port.set({ analyzingClone: false });
  }
}
