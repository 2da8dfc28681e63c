import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setShopFiles } from '../../../services/gallery/shopFiles';
import { MemoryShopFiles } from '../../../services/gallery/testing/memoryShopFiles';
import { createVideoSet } from '../../../services/saving';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { createMemoryPort } from './port';
import { blankShot } from './shotRecord';
import { dropStoryboardImage, dropStoryboardVideo, removeStoryboardImage, removeStoryboardVideo } from './drops';
import { loadVideoSet, sendToReference, sendToVideoEditor } from './loadSet';
import { shownSetShots, storyboardSetLabels } from './studioFiles';
import { makeVideoStoryboardSetId, updateVideoSetStatus } from '../../../services/gallery/videoSetManifest';
import {  } from '../../../services/saving';
import { buildComposeRequest, composableShots } from './compose';
import { generateMusicForActiveDirection } from './audio';
import { __resetStudioBusyForTests } from './busy';
import type { CloneShot } from './types';
import { recordedPoll, recordedSubmit, startSaverOn } from './testing/storeTasks';

const submitTask = vi.fn();
const pollTask = vi.fn();
vi.mock('../../../services/tasks/submitTask', () => ({
  submitTask: (...a: unknown[]) => recordedSubmit(a[0] as never, submitTask(...a)),
  post: vi.fn(),
}));
vi.mock('../../../services/tasks/pollTask', () => ({ pollTask: (...a: unknown[]) => recordedPoll(a[0] as number, pollTask(...a)) }));

const ROOT = '/shops/A';
const SET = 'gallery/mass-banchengpin';
const KNOWN_MODEL = 'runninghub-sora2-image-to-video';
const MP3 = 'data:audio/mpeg;base64,SUQzBAAAAAAAI1RTU0UAAAAPAAADTGF2ZjU4Ljc2LjEwMAAAAAAAAAAAAAAA';
const VIDEO_OPTIONS = [
  { value: '2001', _modelName: 'Grok1.5 参考图生视频' },
  { value: '2002', _modelName: KNOWN_MODEL },
];

function shots(patch: (i: number) => Partial<CloneShot> = () => ({})): CloneShot[] {
  return [0, 1].map((k) =>
    blankShot({ id: `product_demo-vset-a-shot_0${k + 1}`, index: k + 1, title: `第${k + 1}镜`, duration: ['4', '6'][k], staticPrompt: `第${k + 1}镜画面`, ...patch(k) }),
  );
}

/** A stored two-shot set; the port starts either editing it or empty. */
async function studio(opts: { editing?: boolean; shotPatch?: (i: number) => Partial<CloneShot>; direction?: Record<string, unknown> } = {}) {
  const files = new MemoryShopFiles();
  startSaverOn(files, ROOT);
  const direction = { id: 'product_demo', label: '产品演示', globalTtsScript: '口播', ...opts.direction };
  const stored = (await createVideoSet(shots(opts.shotPatch) as never, direction as never, 'vset-a', {
    rootPath: ROOT,
    shopName: '店铺A',
    files,
    source: { modelName: KNOWN_MODEL, ratio: '9:16', resolution: '1080p', totalDuration: '10' },
  })) as unknown as CloneShot[];
  const port = createMemoryPort({ cloneShots: opts.editing === false ? [] : stored, selectedMusicModel: '1028' }, { rootPath: ROOT, name: '店铺A', files });
  if (opts.editing !== false) port.set((s) => ({ directions: s.directions.map((d) => (d.id === 'product_demo' ? { ...d, ...opts.direction } : d)) }));
  const manifestName = (await files.listProjectFiles(ROOT, SET)).map((e) => e.name).find((n) => n.startsWith('_video_set_'))!;
  const manifest = () => files.json(ROOT, SET, manifestName);
  return { port, files, stored, manifest, groupId: stored[0].videoSetGroupId! };
}

const inSet = (files: MemoryShopFiles, name: string) => files.files.has(files.key(ROOT, SET, name));
const lastToast = (port: { toasts: Array<{ text: string }> }) => port.toasts.at(-1)?.text;
const flush = async () => {
  for (let i = 0; i < 20; i += 1) await new Promise((r) => setTimeout(r, 0));
};

beforeEach(() => {
  submitTask.mockReset();
  pollTask.mockReset();
  __resetStudioBusyForTests();
});
afterEach(() => setShopFiles(null));

describe('keyframes and clips by hand', () => {
  it('saves a dropped picture and video as the shot members of its set, and a removal keeps the files', async () => {
    const { port, files, stored, manifest } = await studio();
    const [, second] = stored;
    await dropStoryboardImage(port, second.id, new File([new Uint8Array([137, 80, 78, 71])], 'mine.png', { type: 'image/png' }));
    expect(lastToast(port)).toBe('已替换分镜图');
    expect(Array.from(files.files.get(files.key(ROOT, SET, second.videoSetFiles!.storyboardImage))!)).toEqual([137, 80, 78, 71]);
    expect(port.get().cloneShots[1]).toMatchObject({ status: 'storyboard_done', previewMode: 'image' });
    expect(port.get().cloneShots[1].previewLocalPath).toMatch(new RegExp(`${second.videoSetFiles!.storyboardImage}$`));
    expect(manifest().shots[1].statuses.storyboardImage).toBe('success');
    expect(manifest().shots[0].statuses.storyboardImage).toBe('pending');

    await dropStoryboardVideo(port, second.id, new File(['notes'], 'notes.txt', { type: 'text/plain' }));
    expect(lastToast(port)).toBe('请上传视频文件');
    expect(inSet(files, second.videoSetFiles!.shotVideo)).toBe(false);

    await dropStoryboardVideo(port, second.id, new File([new Uint8Array([0, 0, 0, 32])], 'mine.mp4', { type: 'video/mp4' }));
    expect(lastToast(port)).toBe('已替换分镜视频');
    expect(inSet(files, second.videoSetFiles!.shotVideo)).toBe(true);
    expect(port.get().cloneShots[1]).toMatchObject({ status: 'video_done', previewMode: 'video' });
    expect(manifest().shots[1].statuses.shotVideo).toBe('success');

    removeStoryboardVideo(port, second.id);
    expect(port.get().cloneShots[1]).toMatchObject({ status: 'storyboard_done', previewMode: 'image', videoLocalPath: '', videoPreviewUrl: '' });
    removeStoryboardImage(port, second.id);
    expect(port.get().cloneShots[1]).toMatchObject({ status: 'draft', previewLocalPath: '' });
    expect(lastToast(port)).toBe('已移除关键帧图');
    // Removing only clears the shot: both files stay in the set folder.
    expect(inSet(files, second.videoSetFiles!.storyboardImage) && inSet(files, second.videoSetFiles!.shotVideo)).toBe(true);
  });
});

describe('loading a stored set', () => {
  it('brings the shots back with every member saved in the set, the settings and a known model; a member never made stays empty', async () => {
    const { port, files, stored, groupId, manifest } = await studio({
      editing: false,
      shotPatch: (k) => ({ modelHint: k === 0 ? KNOWN_MODEL : 'product_demo' }),
      direction: { musicMode: 'lyrics', musicTitle: '晨光' },
    });
    const ctx = { rootPath: ROOT, files };
    const first = stored[0].videoSetFiles!;
    for (const kind of ['storyboardImage', 'shotVideo', 'shotAudio', 'mixedVideo'] as const) {
      files.put(ROOT, SET, first[kind], kind);
      await updateVideoSetStatus(groupId, stored[0].id, kind, 'success', { fileName: first[kind] }, ctx);
    }
    const { globalAudioFileName, globalMusicFileName } = manifest().audio;
    await updateVideoSetStatus(groupId, null, 'globalAudio', 'success', { fileName: globalAudioFileName }, ctx);
    await updateVideoSetStatus(groupId, null, 'globalMusic', 'success', { fileName: globalMusicFileName }, ctx);
    // The second shot's clip failed: its planned name is no file of the set.
    await updateVideoSetStatus(groupId, stored[1].id, 'shotVideo', 'failed', { error: '模型繁忙' }, ctx);
    await loadVideoSet(port, { setGroupId: groupId } as GalleryEntry, VIDEO_OPTIONS);
    const s = port.get();
    expect(lastToast(port)).toBe(`已加载视频套装「${manifest().title}」到编辑区（2 个分镜）`);
    expect(s).toMatchObject({ ratio: '9:16', resolution: '1080p', totalDuration: '10', selectedVideoModel: '2002', activeDirectionId: 'product_demo', enabledDirections: ['product_demo'] });
    // The set's own id, as its manifest names it; the storyboard shown is the first shot's set.
    expect([manifest().setId, s.activeSetId]).toEqual(['vset-a', 'vset-a']);
    expect(shownSetShots(s).map((x) => x.title)).toEqual(['第1镜', '第2镜']);
    expect(s.cloneShots.map((x) => [x.title, x.duration, x.status, x.selected, x.modelHint, x.videoSetGroupId])).toEqual([
      ['第1镜', '4', 'video_done', true, KNOWN_MODEL, groupId],
      ['第2镜', '6', 'draft', true, '', groupId],
    ]);
    const path = (name: string) => `${ROOT}/功能图/MASS-半成品/${name}`;
    expect(s.cloneShots[0]).toMatchObject({
      previewLocalPath: `${SET}/${first.storyboardImage}`,
      videoLocalPath: path(first.shotVideo),
      audioLocalPath: path(first.shotAudio),
      mixedVideoLocalPath: path(first.mixedVideo),
      previewMode: 'video',
    });
    expect([s.cloneShots[1].previewLocalPath, s.cloneShots[1].videoLocalPath, s.cloneShots[1].audioLocalPath].map((v) => v || '')).toEqual(['', '', '']);
    const direction = s.directions.find((d) => d.id === 'product_demo')!;
    expect(direction).toMatchObject({ musicMode: 'lyrics', musicTitle: '晨光', globalTtsScript: '口播', audioLocalPath: path(globalAudioFileName), musicLocalPath: path(globalMusicFileName) });
    // The film can be composed from what was loaded, nothing made again.
    const request = buildComposeRequest({ rootPath: ROOT, shots: composableShots(s.cloneShots), direction, outputFileName: 'film.mp4', browser: false });
    expect(request).toMatchObject({
      shots: [{ index: 1, video_path: path(first.shotVideo), narration_path: path(first.shotAudio) }],
      background_music_path: path(globalMusicFileName),
    });
    expect(submitTask).not.toHaveBeenCalled();
  });

  it('falls back to the manifest shots when the storyboard file is gone', async () => {
    const { port, files, groupId, manifest } = await studio({ editing: false });
    await files.deleteFile(ROOT, SET, manifest().storyboardFileName);
    await loadVideoSet(port, { setGroupId: groupId } as GalleryEntry, VIDEO_OPTIONS);
    expect(port.get().cloneShots.map((x) => [x.index, x.title, x.duration, x.staticPrompt])).toEqual([
      [1, '第1镜', '4', ''],
      [2, '第2镜', '6', ''],
    ]);
  });

  it.each([
    ['no shop', null, 'g', '请先选择店铺'],
    ['no group id', 'shop', '', '视频套装 ID 为空'],
    ['an unknown set', 'shop', 'nothing-here', '无法读取视频套装元数据'],
  ])('refuses %s', async (_name, shop, groupId, text) => {
    const { files } = await studio({ editing: false });
    const port = createMemoryPort({}, shop ? { rootPath: ROOT, name: '店铺A', files } : null);
    await loadVideoSet(port, { setGroupId: groupId } as GalleryEntry, VIDEO_OPTIONS);
    expect(port.toasts).toEqual([{ kind: 'error', text }]);
    expect(port.get().cloneShots).toEqual([]);
  });
});

describe('the storyboard picker', () => {
  it('names a set by its direction and the time it was made, never by its id', () => {
    const made = new Date(2025, 4, 14, 9, 5).getTime();
    const [a, b] = [makeVideoStoryboardSetId(made), makeVideoStoryboardSetId(made + 1000)];
    const c = makeVideoStoryboardSetId(new Date(2025, 11, 1, 18, 40).getTime());
    const directions = [{ id: 'product_demo', label: '产品演示' }, { id: 'unboxing', label: '开箱种草' }];
    expect(storyboardSetLabels([`product_demo-${a}`, `product_demo-${b}`, `unboxing-${c}`, 'unboxing-set1'], directions)).toEqual({
      [`product_demo-${a}`]: '产品演示｜05-14 09:05（1）',
      [`product_demo-${b}`]: '产品演示｜05-14 09:05（2）',
      [`unboxing-${c}`]: '开箱种草｜12-01 18:40',
      'unboxing-set1': '开箱种草｜分镜表 4',
    });
  });
});

describe('hand-offs from the gallery', () => {
  it('turns the video and audio of a set into works rows and loads its shots', async () => {
    const { port, groupId } = await studio({ editing: false });
    const entry = {
      setKind: 'video_set',
      setGroupId: groupId,
      name: '套装',
      setImages: [
        { name: '店铺A-产品演示-001-分镜01-第1镜-视频片段.mp4', url: 'http://127.0.0.1:9/a.mp4', mediaType: 'video', path: 'p', status: 'success', exists: true },
        { name: '店铺A-产品演示-001-分镜01-第1镜-关键帧.png', url: 'http://127.0.0.1:9/a.png', mediaType: 'image', path: 'p', status: 'success', exists: true },
        { name: '店铺A-产品演示-001-背景音乐.mp3', url: '', getUrl: async () => 'http://127.0.0.1:9/m.mp3', mediaType: 'audio', path: 'p', status: 'success', exists: true },
      ],
    } as unknown as GalleryEntry;
    await sendToVideoEditor(port, entry, VIDEO_OPTIONS);
    expect(lastToast(port)).toBe('已从视频套装添加 2 个文件');
    expect(port.get().tasks.map((t) => [t.label, t.status, t.outputKind, t.videoUrl ?? t.audioUrl])).toEqual([
      ['店铺A-产品演示-001-分镜01-第1镜-视频片段', '已导入（来自视频套装）', 'manual_editor', 'http://127.0.0.1:9/a.mp4'],
      ['店铺A-产品演示-001-背景音乐', '已导入（来自视频套装）', 'manual_editor', 'http://127.0.0.1:9/m.mp3'],
    ]);
    expect(port.get().cloneShots).toHaveLength(2);
  });

  it.each([
    ['a picture', { mediaType: 'image', url: 'u' }, 'warning', '仅支持视频/音频文件', 0],
    ['audio without an address', { mediaType: 'audio', url: '' }, 'error', '媒体地址不可用', 0],
    ['audio', { mediaType: 'audio', url: 'http://127.0.0.1:9/v.mp3' }, 'success', '已添加到视频阵列：v', 1],
  ])('sends a single file: %s', async (_n, fields, kind, text, rows) => {
    const port = createMemoryPort();
    await sendToVideoEditor(port, { name: 'v.mp3', path: 'gallery/x/v.mp3', ...fields } as GalleryEntry, VIDEO_OPTIONS);
    expect(port.toasts).toEqual([{ kind, text }]);
    expect(port.get().tasks).toHaveLength(rows);
  });

  it('keeps the first seven pictures sent from the gallery', () => {
    const port = createMemoryPort({ productImages: ['1', '2', '3', '4', '5', '6', '7'] });
    sendToReference(port, '8');
    expect(port.get().productImages).toEqual(['1', '2', '3', '4', '5', '6', '7']);
    expect(lastToast(port)).toBe('已添加到商品主图');
  });
});

describe('lyrics music', () => {
  const options = [
    { value: '1029', label: 'Suno v5.5 歌词', _modelName: 'suno-v5.5-custom', _sortOrder: 1 },
    { value: '1028', label: 'Suno v5.5 灵感', _modelName: 'suno-v5.5-single', _sortOrder: 2 },
  ];
  const lyricsDirection = { musicMode: 'lyrics', musicTitle: '晨光', globalMusicDesc: '[Verse]\n清晨第一杯热茶', musicStyleDesc: '流行，民谣；女声' };

  it('sends the box text as lyrics on the custom model and saves the song under the set name', async () => {
    const { port, files, manifest } = await studio({ direction: lyricsDirection });
    submitTask.mockResolvedValueOnce({ taskId: 71 });
    pollTask.mockResolvedValueOnce({ success: true, imageUrls: [MP3] });
    await generateMusicForActiveDirection(port, options);
    const sub = submitTask.mock.calls[0][0];
    expect(sub).toMatchObject({ taskType: 'tts_speech', model: '1029', prompt: '[Verse]\n清晨第一杯热茶' });
    expect(sub.billing_task_id).toBeUndefined();
    expect(sub.extra.params).toMatchObject({ title: '晨光', prompt: '[Verse]\n清晨第一杯热茶', tags: '流行,民谣,女声', music_mode: 'lyrics', target_duration: 10 });
    expect(port.toasts[0].text).toBe('歌词模式音乐已提交（目标时长 10 秒）');
    expect(port.get().directions.find((d) => d.id === 'product_demo')?.globalMusicLyrics).toBe('[Verse]\n清晨第一杯热茶');
    await flush();
    const name = manifest().audio.globalMusicFileName;
    expect(inSet(files, name)).toBe(true);
    expect(manifest().audio.globalMusicStatus).toBe('success');
    expect(port.get().tasks).toEqual([]);
  });

  it.each([
    ['without a title', { musicTitle: '' }, options, '歌词模式需要填写歌曲标题'],
    ['without lyrics', { globalMusicDesc: ' ' }, options, '歌词模式请填写歌词正文（背景音乐描述框）'],
    ['without a lyrics model', {}, options.slice(1), '未找到歌词模式 Suno 模型（suno-v5.5-custom）。请先在后台模型管理中启用该模型'],
  ])('submits nothing %s', async (_n, patch, opts, text) => {
    const { port } = await studio({ direction: { ...lyricsDirection, ...patch } });
    await generateMusicForActiveDirection(port, opts);
    expect(submitTask).not.toHaveBeenCalled();
    expect(port.toasts).toEqual([{ kind: 'error', text }]);
  });
});
