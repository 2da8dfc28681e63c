import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryShopFiles } from '../../../services/gallery/testing/memoryShopFiles';
import { createVideoSet } from '../../../services/saving';
import { createMemoryPort } from './port';
import { blankShot } from './shotRecord';
import { generateStoryboardImages, keyframeSize, missingAnchorWarning } from './keyframes';
import { durationChangeWarning, resumeClipRows, snapDuration, submitClips } from './clips';
import { generateMusicForActiveDirection, generateTtsForActiveDirection, inspirationText } from './audio';
import { deleteMassEntry } from './massGallery';
import { listImages } from '../../../services/gallery/listImages';
import { setShopFiles } from '../../../services/gallery/shopFiles';
import { memberBytes, asAddress } from './saveMember';
import { readPngMetadata } from '../../../services/files/pngMetadata';
import { base64ToBytes } from '../../../services/files/downloadFile';
import { __resetStudioBusyForTests } from './busy';
import type { CloneShot } from './types';
import { recordedPoll, recordedSubmit, recordTask, savesSettled, startSaverOn } from './testing/storeTasks';
import { useStore } from '../../../shell/store';
import { shotTaskContext, studioSavePlan } from './taskResults';

const submitTask = vi.fn();
const pollTask = vi.fn();
vi.mock('../../../services/tasks/submitTask', () => ({
  submitTask: (...a: unknown[]) => recordedSubmit(a[0] as never, submitTask(...a)),
  post: vi.fn(async () => ({ url: 'https://cloud.test/uploaded.png' })),
}));
vi.mock('../../../services/tasks/pollTask', () => ({ pollTask: (...a: unknown[]) => recordedPoll(a[0] as number, pollTask(...a)) }));

const ROOT = '/shops/A';
const SET = 'gallery/mass-banchengpin';
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const MP4 = 'data:video/mp4;base64,AAAAIGZ0eXBpc29tAAACAGlzb21pc28yYXZjMW1wNDE=';

function shots(n: number, patch: (i: number) => Partial<CloneShot> = () => ({})): CloneShot[] {
  return Array.from({ length: n }, (_, k) =>
    blankShot({
      id: `product_demo-vset-a-shot_0${k + 1}`,
      index: k + 1,
      title: `第${k + 1}镜`,
      duration: '10',
      staticPrompt: `木桌上的保温杯，第${k + 1}镜画面`,
      motionPrompt: '0-3s 手指按下杯盖，3-10s 杯盖弹开',
      ...patch(k),
    }),
  );
}

async function portWithSet(list: CloneShot[], initial = {}, files = new MemoryShopFiles()) {
  const direction = { id: 'product_demo', label: '产品演示', globalTtsScript: '口播', backgroundAudio: '轻快' };
  startSaverOn(files, ROOT);
  const stored = (await createVideoSet(list as never, direction as never, 'vset-a', { rootPath: ROOT, shopName: '店铺A', files })) as unknown as CloneShot[];
  const port = createMemoryPort(
    {
      productImages: ['p1', 'p2'],
      refImages: ['s1'],
      selectedDrawingModel: '1001',
      selectedVideoModel: 'runninghub-h3-ref2v',
      selectedMusicModel: '1028',
      cloneShots: stored,
      ...initial,
    },
    { rootPath: ROOT, name: '店铺A', files },
  );
  return { port, files, stored };
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const flush = async () => {
  for (let i = 0; i < 20; i += 1) await settle();
};

beforeEach(() => {
  submitTask.mockReset();
  pollTask.mockReset();
  __resetStudioBusyForTests();
});
afterEach(() => setShopFiles(null));

describe('sizes and lengths', () => {
  it('sizes keyframes by ratio and resolution', () => {
    expect(keyframeSize('16:9', '720p')).toEqual({ width: 1820, height: 1024 });
    expect(keyframeSize('9:16', '1080p')).toEqual({ width: 2048, height: 3641 });
    expect(keyframeSize('adaptive', '720p')).toEqual({ width: 1280, height: 720 });
    expect(keyframeSize('1:1', '480p')).toEqual({ width: 480, height: 480 });
  });

  it.each([
    [9, ['8', '10'], 10],
    [7, ['-1', '6', '8'], 8],
    [7, ['-1'], 7],
    [12, ['10', '15'], 10],
  ])('snaps %s over %j to %s', (asked, list, want) => {
    expect(snapDuration(asked, list)).toBe(want);
  });

  it('submits clips at the snapped length and says which shots changed', async () => {
    const { port, files } = await portWithSet(shots(2, (k) => ({ duration: k === 0 ? '9' : '10' })), { selectedVideoModel: 'runninghub-voe3.1-pro-image-to-video' });
    for (const s of port.get().cloneShots) {
      files.put(ROOT, SET, s.videoSetFiles!.storyboardImage, 'png');
      port.updateShot(s.id, { previewLocalPath: `${ROOT}/功能图/MASS-半成品/${s.videoSetFiles!.storyboardImage}`, status: 'storyboard_done' });
    }
    submitTask.mockResolvedValueOnce({ taskId: 1 }).mockResolvedValueOnce({ taskId: 2 });
    pollTask.mockReturnValue(new Promise(() => undefined));
    await submitClips(port);
    expect(submitTask.mock.calls.map((c) => c[0].extra.duration)).toEqual([8, 8]);
    expect(submitTask.mock.calls[0][0].prompt).toContain('【商品一致性硬约束】当镜头拉远');
    const [a, b] = port.get().cloneShots;
    expect(port.get().storyboardWarnings).toContain(
      durationChangeWarning([
        { shot: a, from: 9, to: 8 },
        { shot: b, from: 10, to: 8 },
      ]),
    );
    expect(port.get().storyboardWarnings.at(-1)).toBe('部分模型不支持原分镜时长，已按最接近的支持时长继续提交：1. 第1镜：9s→8s；2. 第2镜：10s→8s');
  });
});

describe('keyframes', () => {
  it('anchors each shot on the keyframe the run just drew, and warns when the shot before has none', async () => {
    const { port, files } = await portWithSet(shots(3, (k) => ({ selected: k > 0 })));
    submitTask.mockResolvedValueOnce({ taskId: 21 }).mockResolvedValueOnce({ taskId: 22 });
    pollTask.mockResolvedValue({ success: true, imageUrls: [PNG] });
    await generateStoryboardImages(port);

    const [first, second] = submitTask.mock.calls.map((c) => c[0]);
    const [s1, s2, s3] = port.get().cloneShots;
    expect(port.get().storyboardWarnings).toContain(missingAnchorWarning(s2, s1));
    expect(first.extra.params.scene_anchor_url).toBeNull();
    expect(first).toMatchObject({ taskType: 'drawing', width: 1820, height: 1024, extra: { resolution: '1K' } });
    expect(first.images).toEqual(['p1', 'p2', 's1']);
    // shot 3 leans on shot 2's new keyframe, read back from the set folder, its PNG text on it
    const anchor: string = second.extra.params.scene_anchor_url;
    expect(anchor.startsWith('data:image/png;base64,')).toBe(true);
    expect(readPngMetadata(base64ToBytes(anchor.slice(anchor.indexOf(',') + 1))).prompt).toBe(first.prompt.replace(/\n\n【场景一致性[\s\S]*$/, ''));
    expect(second.images.at(-1)).toBe(anchor);
    expect(second.prompt).toContain('【场景一致性 · 附加参考帧】');
    expect(second.extra.reference_images.at(-1)).toMatchObject({ type: 'style', weight: 0.7, index: 3 });

    expect([s2.status, s3.status]).toEqual(['storyboard_done', 'storyboard_done']);
    const manifest = files.json(ROOT, SET, `_video_set_${s2.videoSetGroupId}.json`);
    expect(manifest.shots.map((x: { statuses: { storyboardImage: string } }) => x.statuses.storyboardImage)).toEqual(['pending', 'success', 'success']);
    expect(files.text(ROOT, SET, s2.videoSetFiles!.storyboardImage)).toBeDefined();
    expect(port.toasts.at(-1)?.text).toBe('已按顺序完成 2/2 个关键帧');
  });

  it('marks a keyframe whose drawing failed, and one whose submit was refused, failed in its set with the reason', async () => {
    const { port, files, stored } = await portWithSet(shots(2, () => ({ selected: true })));
    submitTask.mockResolvedValueOnce({ taskId: 31 }).mockRejectedValueOnce(new Error('珀币不足，请充值'));
    pollTask.mockResolvedValue({ success: false, error: '内容审核未通过' });
    await generateStoryboardImages(port);
    await savesSettled();
    const manifest = files.json(ROOT, SET, `_video_set_${stored[0].videoSetGroupId}.json`);
    expect(manifest.shots.map((x: { statuses: { storyboardImage: string }; errors?: { storyboardImage?: string } }) => [x.statuses.storyboardImage, x.errors?.storyboardImage])).toEqual([
      ['failed', '内容审核未通过'],
      ['failed', '珀币不足，请充值'],
    ]);
    // the failed drawing's mark is the saver's, taken from its plan, and written once
    const task = useStore.getState().runningTasks.find((t) => t.id === 31)!;
    expect(task.savePlan).toMatchObject({ kind: 'videoMember', video: { failedEntry: true, member: 'storyboardImage' } });
    expect(task.save).toMatchObject({ entryWritten: true, attempts: 1 });
    expect(port.get().cloneShots.map((x) => x.status)).toEqual(['draft', 'draft']);
  });

  it('draws nothing for a static prompt carrying an internal label', async () => {
    const { port } = await portWithSet(shots(1, () => ({ staticPrompt: '镜头时长：10秒，木桌上的杯子' })));
    await generateStoryboardImages(port);
    expect(submitTask).not.toHaveBeenCalled();
    expect(port.get().cloneShots[0].status).toBe('draft');
    expect(port.toasts.map((t) => t.text)).toContain('所有关键帧任务均失败');
  });
});

describe('clips', () => {
  async function withKeyframes(n: number) {
    const ctx = await portWithSet(shots(n));
    for (const s of ctx.port.get().cloneShots) {
      ctx.files.put(ROOT, SET, s.videoSetFiles!.storyboardImage, 'png');
      ctx.port.updateShot(s.id, { previewLocalPath: `gallery/mass-banchengpin/${s.videoSetFiles!.storyboardImage}`, status: 'storyboard_done' });
    }
    return ctx;
  }

  it('still follows and saves the clips submitted before a failing submit', async () => {
    const { port, files } = await withKeyframes(3);
    submitTask.mockResolvedValueOnce({ taskId: 31 }).mockRejectedValueOnce(new Error('余额不足'));
    pollTask.mockResolvedValue({ success: true, imageUrls: [MP4] });
    await submitClips(port);
    await flush();
    const [a, b, c] = port.get().cloneShots;
    expect(a.status).toBe('video_done');
    expect(files.text(ROOT, SET, a.videoSetFiles!.shotVideo)).toBeDefined();
    expect([b.status, c.status]).toEqual(['draft', 'draft']);
    expect(port.toasts.some((t) => t.kind === 'error' && t.text === '余额不足')).toBe(true);
    const manifest = files.json(ROOT, SET, `_video_set_${a.videoSetGroupId}.json`);
    expect(manifest.shots[0].statuses.shotVideo).toBe('success');
    expect(port.get().submitting.__batch__).toBeFalsy();
  });

  it('puts a shot whose clip fails back to its keyframe and says why', async () => {
    const { port } = await withKeyframes(1);
    submitTask.mockResolvedValueOnce({ taskId: 41 });
    pollTask.mockResolvedValue({ success: false, error: '模型繁忙' });
    await submitClips(port);
    await flush();
    expect(port.get().cloneShots[0].status).toBe('storyboard_done');
    expect(port.get().tasks[0]).toMatchObject({ status: '生成失败', error: '模型繁忙' });
    expect(port.toasts.at(-1)).toEqual({ kind: 'error', text: '1. 第1镜：模型繁忙' });
  });

  it('follows a resumed clip row once however often the page asks', async () => {
    const { port, files } = await withKeyframes(1);
    const shot = port.get().cloneShots[0];
    port.set({ tasks: [{ id: 'clip-51', label: '1. 第1镜', status: '已提交，等待 RunningHub 生成', outputKind: 'internal', taskId: 51, shotId: shot.id, role: 'clip' }] });
    const ctx = shotTaskContext('clip', shot);
    recordTask(51, { taskType: 'image_to_video', pageContext: { ...ctx }, savePlan: studioSavePlan(port, ctx) });
    let answer!: (v: unknown) => void;
    pollTask.mockReturnValue(new Promise((r) => (answer = r)));
    resumeClipRows(port);
    resumeClipRows(port);
    answer({ success: true, imageUrls: [MP4] });
    await flush();
    resumeClipRows(port);
    await flush();
    expect(pollTask).toHaveBeenCalledTimes(1);
    const clips = [...files.files.keys()].filter((k) => k.endsWith('视频片段.mp4'));
    expect(clips).toHaveLength(1);
    expect(port.get().tasks).toEqual([]);
    expect(port.get().cloneShots[0].status).toBe('video_done');
  });
});

describe('music', () => {
  it('asks for the shown set length in inspiration mode on the "single" model', async () => {
    const { port } = await portWithSet(shots(3, (k) => ({ duration: ['4', '6', '5'][k] })));
    port.set((s) => ({ directions: s.directions.map((d) => (d.id === 'product_demo' ? { ...d, globalMusicDesc: '轻快的钢琴', musicStyleDesc: '清新' } : d)) }));
    submitTask.mockResolvedValueOnce({ taskId: 61 });
    pollTask.mockReturnValue(new Promise(() => undefined));
    const options = [
      { value: '1029', label: 'Suno v5.5 歌词', _modelName: 'suno-v5.5-custom', _sortOrder: 1 },
      { value: '1028', label: 'Suno v5.5 灵感', _modelName: 'suno-v5.5-single', _sortOrder: 2 },
    ];
    await generateMusicForActiveDirection(port, options);
    const sub = submitTask.mock.calls[0][0];
    expect(sub.prompt).toBe('轻快的钢琴（目标时长约 15 秒）\n风格：清新');
    expect(sub).toMatchObject({ taskType: 'tts_speech', billing_task_id: 'music_generation', model: '1028' });
    expect(sub.extra.params).toMatchObject({ make_instrumental: 'true', target_duration: 15, music_mode: 'inspiration' });
    expect(port.toasts.at(-1)?.text).toBe('灵感模式音乐已提交（目标时长 15 秒，纯音乐）');
    expect(inspirationText('描述', 0, '')).toBe('描述');
  });
});

describe('members made again', () => {
  it('a redrawn keyframe and a remade narration keep their earlier files in the set, and deleting the set leaves none', async () => {
    // The shop folder as the file service keeps it: a second save takes the next free name.
    const files = new MemoryShopFiles({ neverOverwrite: true });
    setShopFiles(files);
    const direction = { id: 'product_demo', label: '产品演示', globalTtsScript: '一按就开' };
    const { port, stored } = await portWithSet(shots(2, (k) => ({ selected: k === 0 })), { directions: [direction], activeDirectionId: 'product_demo', selectedSpeechModel: '31' }, files);
    const MP3 = 'data:audio/mpeg;base64,SUQzBAAAAAAAI1RTU0U=';
    submitTask.mockImplementation(async () => ({ taskId: 70 + submitTask.mock.calls.length }));
    pollTask.mockImplementation(async (id: number) => ({ success: true, imageUrls: [id % 2 ? PNG : MP3] }));
    for (let round = 0; round < 2; round += 1) {
      await generateStoryboardImages(port);
      await generateTtsForActiveDirection(port);
      await flush();
    }
    const keyframe = stored[0].videoSetFiles!.storyboardImage;
    const [title] = keyframe.split('-分镜01-');
    const redrawn = keyframe.replace(/\.png$/, '-001.png');
    const narration = `${title}-方向口播.mp3`;
    const remade = `${title}-方向口播-001.mp3`;
    expect(files.text(ROOT, SET, redrawn)).toBeDefined();
    expect(files.text(ROOT, SET, remade)).toBeDefined();

    const listed = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: '__video_sets__' }, { files, hasBrowserRootHandle: () => false });
    // One card: the earlier files are the set's, not loose files or a set of their own.
    expect(listed.map((e) => e.setKind)).toEqual(['video_set']);
    const members = listed[0].setImages!.filter((m) => m.exists).map((m) => [m.positionLabel, m.name, !!m.superseded]);
    expect(members).toEqual([
      ['01 第1镜｜关键帧', redrawn, false],
      ['全局口播音频', remade, false],
      ['01 第1镜｜关键帧（旧版）', keyframe, true],
      ['全局口播音频（旧版）', narration, true],
    ]);
    expect(listed[0].path).toBe(`gallery/mass-banchengpin/${redrawn}`);

    await deleteMassEntry(listed[0], ROOT);
    expect([...files.files.keys()]).toEqual([]);
  });
});

describe('saving', () => {
  it('reads data addresses, bare base64 and refuses a data address without a comma', async () => {
    expect(Array.from(await memberBytes('data:text/plain,%E4%BD%A0', 'audio'))).toEqual([0xe4, 0xbd, 0xa0]);
    expect(asAddress('AAAAIGZ0eXBpc29tAAACAGlzb21pc28y', 'video')).toBe('data:video/mp4;base64,AAAAIGZ0eXBpc29tAAACAGlzb21pc28y');
    await expect(memberBytes('data:image/png;base64', 'image')).rejects.toThrow('图片 data URL 格式无效');
  });
});
