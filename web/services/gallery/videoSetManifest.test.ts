import { describe, expect, it, vi } from 'vitest';
import { createVideoSet, deleteVideoSet } from '../saving/setFiles';
import {
  enqueueVideoSetJob,
  nextVideoSetSerial,
  readVideoSetManifest,
  updateVideoSetStatus,
  videoDirectionName,
  type VideoSetStatusKind,
  videoShotMemberNames,
  withStoryboardSetId,
  type VideoShotInput,
} from './videoSetManifest';
import { MemoryShopFiles } from './testing/memoryShopFiles';
import { listImages } from './listImages';

const ROOT = '/shops/A';
const CAT = 'gallery/mass-banchengpin';
const direction = { id: 'product_demo', label: '产品演示', adCopy: '一杯好水', backgroundAudio: '' };
const shots: VideoShotInput[] = [
  { id: 'product_demo-vset-1-s1', index: 1, title: '开场', duration: 3, ttsText: '你好' },
  { id: 'product_demo-vset-1-s2', index: 2, title: '细节/特写:近', duration: '4', ttsText: '' },
  { id: 'product_demo-vset-1-s3', index: 3, title: '', duration: 2 },
];

function ctx(fs: MemoryShopFiles, at = 1_700_000_000_000) {
  return { rootPath: ROOT, shopName: '店铺A', files: fs, source: { mode: 'product', ratio: '16:9' }, now: () => new Date(at) };
}

describe('video set creation', () => {
  it('titles the first set -001 and the next -002, also when only loose files of -001 remain', async () => {
    const fs = new MemoryShopFiles();
    const out = await createVideoSet(shots, direction, 'vset-1', ctx(fs));
    const manifest = await readVideoSetManifest(out[0].videoSetGroupId, { rootPath: ROOT, files: fs });
    expect(manifest?.title).toBe('套视频名-店铺A-产品演示-001');

    // the manifest of -001 is lost; its member files still count
    fs.files.delete(fs.key(ROOT, CAT, manifest!.manifestFileName));
    fs.put(ROOT, CAT, '套视频名-店铺A-产品演示-001-分镜01-开场-关键帧.png');
    const second = await createVideoSet(shots, direction, 'vset-2', ctx(fs, 1_700_000_000_500));
    expect(second[0].videoSetFiles.storyboardImage).toBe('套视频名-店铺A-产品演示-002-分镜01-开场-关键帧.png');
    expect(await nextVideoSetSerial('套视频名-店铺A-产品演示', { rootPath: ROOT, files: fs })).toBe(3);
    expect(await nextVideoSetSerial('套视频名-店铺A-其它', { rootPath: ROOT, files: fs })).toBe(1);
  });

  it('writes the manifest with every key in order, initial statuses and companion files', async () => {
    const fs = new MemoryShopFiles();
    const out = await createVideoSet(shots, direction, 'vset-1', ctx(fs));
    const groupId = out[0].videoSetGroupId;
    expect(groupId).toBe(`套视频名-店铺A-产品演示-001-${(1_700_000_000_000).toString(36)}`);
    const text = fs.text(ROOT, CAT, `_video_set_${groupId}.json`)!;
    expect(text).toContain('\n  "schema"');
    const m = JSON.parse(text);
    expect(Object.keys(m)).toEqual([
      'schema', 'groupId', 'title', 'basePrefix', 'setId', 'directionId', 'directionLabel', 'createdAt', 'updatedAt',
      'rootCategory', 'manifestFileName', 'storyboardFileName', 'audioParamsFileName', 'finalVideoFileName',
      'finalVideoCategory', 'finalVideoStatus', 'shots', 'source', 'audio',
    ]);
    expect(m.schema).toBe('ambercove.video_set.v1');
    expect(m.createdAt).toBe('2023-11-14T22:13:20.000Z');
    expect(m.shots.map((s: any) => s.statuses)).toEqual([
      { storyboardImage: 'pending', shotVideo: 'pending', shotAudio: 'pending', mixedVideo: 'empty' },
      { storyboardImage: 'pending', shotVideo: 'pending', shotAudio: 'empty', mixedVideo: 'empty' },
      { storyboardImage: 'pending', shotVideo: 'pending', shotAudio: 'empty', mixedVideo: 'empty' },
    ]);
    expect(m.shots[1].files.shotVideo).toBe('套视频名-店铺A-产品演示-001-分镜02-细节特写近-视频片段.mp4');
    expect(m.shots[2].files.mixedVideo).toBe('套视频名-店铺A-产品演示-001-分镜03-镜头-口播混音.mp4');
    expect(m.shots[1].duration).toBe('4');
    expect(m.audio).toMatchObject({ globalTtsScript: '一杯好水', globalAudioStatus: 'pending', globalMusicStatus: 'empty', musicMode: 'inspiration', useGlobalTtsInCompose: true });
    expect(m.source).toEqual({ mode: 'product', ratio: '16:9' });
    const board = fs.json(ROOT, CAT, '套视频名-店铺A-产品演示-001-文件分镜表.json');
    expect(board.direction).toEqual(direction);
    expect(board.shots[0].videoSetGroupId).toBe(groupId);
    expect(fs.json(ROOT, CAT, '套视频名-店铺A-产品演示-001-音频参数.json')).toEqual(m.audio);
  });

  it('writes nothing without a shop or without shots', async () => {
    const fs = new MemoryShopFiles();
    expect(await createVideoSet([], direction, 's', ctx(fs))).toEqual([]);
    expect(await createVideoSet(shots, direction, 's', { files: fs })).toBe(shots);
    expect(fs.files.size).toBe(0);
  });

  it.each([
    ['分镜表1｜产品演示/展示', '产品演示'],
    ['方向：场景种草｜A', '场景种草'],
    ['视频方向 开箱\n体验', '开箱 体验'],
    ['  ', '商品视频'],
    ['a:b*c', 'abc'],
  ])('direction name of %j is %j', (label, name) => {
    expect(videoDirectionName(label)).toBe(name);
  });

  it('member names and shot ids', () => {
    expect(videoShotMemberNames('T-001', 12, ' 收尾 ')).toMatchObject({ shotAudio: 'T-001-分镜12-收尾-分镜口播.mp3' });
    expect(withStoryboardSetId('dir-vset-old-s3', 'vset-new')).toBe('dir-vset-new-s3');
  });
});

describe('video set status updates', () => {
  it('never lose one another when many arrive at once', async () => {
    const fs = new MemoryShopFiles({ jitterMs: 3 });
    const out = await createVideoSet(shots, direction, 'vset-1', ctx(fs));
    const g = out[0].videoSetGroupId;
    const c = { rootPath: ROOT, files: fs };
    await Promise.all([
      updateVideoSetStatus(g, shots[0].id, 'storyboardImage', 'success', {}, c),
      updateVideoSetStatus(g, shots[1].id, 'shotVideo', 'success', { fileName: `${CAT}/x-视频片段-001.mp4` }, c),
      updateVideoSetStatus(g, shots[2].id, 'storyboardImage', 'failed', { error: '绘制失败' }, c),
      updateVideoSetStatus(g, null, 'globalMusic', 'success', { fileName: 'm.mp3' }, c),
      updateVideoSetStatus(g, null, 'finalVideo', 'success', { fileName: 'film-002.mp4', category: 'tusheng-shipin' }, c),
    ]);
    const m = (await readVideoSetManifest(g, c))!;
    expect(m.shots[0].statuses.storyboardImage).toBe('success');
    expect(m.shots[1].statuses.shotVideo).toBe('success');
    expect(m.shots[1].files.shotVideo).toBe('x-视频片段-001.mp4');
    expect(m.shots[2].errors).toEqual({ storyboardImage: '绘制失败' });
    expect(m.audio.globalMusicStatus).toBe('success');
    expect(m.audio.globalMusicFileName).toBe('m.mp3');
    expect(m.finalVideoFileName).toBe('film-002.mp4');
    expect(m.updatedAt).not.toBe(m.createdAt);
  });

  it('keeps the audio-parameter file in step with the audio statuses', async () => {
    const fs = new MemoryShopFiles();
    const out = await createVideoSet(shots, direction, 'vset-1', ctx(fs));
    const g = out[0].videoSetGroupId;
    const c = { rootPath: ROOT, files: fs };
    const params = () => fs.json(ROOT, CAT, '套视频名-店铺A-产品演示-001-音频参数.json');
    await updateVideoSetStatus(g, null, 'globalAudio', 'success', { fileName: `${CAT}/口播-001.mp3` }, c);
    await updateVideoSetStatus(g, null, 'globalMusic', 'success', { fileName: 'm.mp3' }, c);
    const m = (await readVideoSetManifest(g, c))!;
    expect(params()).toEqual(m.audio);
    expect(params()).toMatchObject({ globalAudioStatus: 'success', globalAudioFileName: '口播-001.mp3', globalMusicStatus: 'success', globalMusicFileName: 'm.mp3' });
    // A shot's status is not part of the audio parameters: the file is left as it was.
    const before = fs.text(ROOT, CAT, '套视频名-店铺A-产品演示-001-音频参数.json');
    await updateVideoSetStatus(g, shots[0].id, 'storyboardImage', 'success', {}, c);
    expect(fs.text(ROOT, CAT, '套视频名-店铺A-产品演示-001-音频参数.json')).toBe(before);
  });

  it('skips a missing or broken manifest and ignores unsafe names', async () => {
    const fs = new MemoryShopFiles();
    await updateVideoSetStatus('none', null, 'finalVideo', 'success', {}, { rootPath: ROOT, files: fs });
    fs.put(ROOT, CAT, '_video_set_bad.json', '{oops');
    await updateVideoSetStatus('bad', null, 'finalVideo', 'success', {}, { rootPath: ROOT, files: fs });
    expect(fs.text(ROOT, CAT, '_video_set_bad.json')).toBe('{oops');
    const out = await createVideoSet(shots, direction, 'v', ctx(fs));
    const g = out[0].videoSetGroupId;
    await updateVideoSetStatus(g, null, 'finalVideo', 'success', { fileName: '..', category: '../../etc' }, { rootPath: ROOT, files: fs });
    const m = (await readVideoSetManifest(g, { rootPath: ROOT, files: fs }))!;
    expect(m.finalVideoFileName).toBe('套视频名-店铺A-产品演示-001-完整成片.mp4');
    expect(m.finalVideoCategory).toBe('tusheng-shipin');
    expect(m.finalVideoStatus).toBe('success');
  });
});

describe('earlier files of members made again', () => {
  type Step = [kind: VideoSetStatusKind, shot: boolean, status: string, fileName?: string];
  const K = 'K.png';
  const FILM = '套视频名-店铺A-产品演示-001-完整成片.mp4';
  it.each<[string, Step[], unknown[] | undefined]>([
    ['a redrawn keyframe keeps the first one', [['storyboardImage', true, 'success', K], ['storyboardImage', true, 'success', 'K-001.png']], [{ kind: 'storyboardImage', shotId: shots[0].id, fileName: K }]],
    ['a first save under its planned name has none', [['storyboardImage', true, 'success', K], ['storyboardImage', true, 'success', K]], undefined],
    [
      'a failed redraw keeps the file drawn before it',
      [['storyboardImage', true, 'success', K], ['storyboardImage', true, 'failed'], ['storyboardImage', true, 'success', 'K-001.png']],
      [{ kind: 'storyboardImage', shotId: shots[0].id, fileName: K }],
    ],
    // The planned film name was never written by this set: another set's film may hold it.
    ['a first film saved under another name claims no planned name', [['finalVideo', false, 'success', '套视频名-店铺A-产品演示-003-完整成片.mp4']], undefined],
    [
      'a composed-again film keeps the first, in the film folder',
      [['finalVideo', false, 'success', FILM], ['finalVideo', false, 'success', '套视频名-店铺A-产品演示-002-完整成片.mp4']],
      [{ kind: 'finalVideo', fileName: FILM, category: 'tusheng-shipin' }],
    ],
    [
      'a name that becomes current again leaves the list',
      [['globalAudio', false, 'success', 'A.mp3'], ['globalAudio', false, 'success', 'A-001.mp3'], ['globalAudio', false, 'success', 'A.mp3']],
      [{ kind: 'globalAudio', fileName: 'A-001.mp3' }],
    ],
  ])('%s', async (_name, steps, former) => {
    const fs = new MemoryShopFiles();
    const out = await createVideoSet(shots, direction, 'vset-1', ctx(fs));
    const c = { rootPath: ROOT, files: fs };
    for (const [kind, shot, status, fileName] of steps)
      await updateVideoSetStatus(out[0].videoSetGroupId, shot ? shots[0].id : null, kind, status, fileName ? { fileName } : {}, c);
    expect((await readVideoSetManifest(out[0].videoSetGroupId, c))?.formerFiles).toEqual(former);
  });
});

describe('video set deletion', () => {
  it('removes the manifest after all members, even when some were missing', async () => {
    const fs = new MemoryShopFiles();
    fs.put(ROOT, CAT, 'a-关键帧.png');
    fs.put(ROOT, `${CAT}/sub`, 'b-视频片段.mp4');
    fs.put(ROOT, 'gallery/tusheng-shipin', 'film.mp4');
    fs.put(ROOT, CAT, '_video_set_g.json', '{}');
    const result = await deleteVideoSet(
      {
        path: 'gallery/mass-banchengpin/a-关键帧.png',
        videoSetManifestFileName: '_video_set_g.json',
        videoSetManifestCategory: 'mass-banchengpin',
        setImages: [
          { name: 'film.mp4', category: 'tusheng-shipin' },
          { name: 'a-关键帧.png', path: 'gallery/mass-banchengpin/a-关键帧.png', category: 'mass-banchengpin' },
          { name: 'b-视频片段.mp4', category: 'mass-banchengpin', subPath: 'sub' },
          { name: 'gone.mp3' },
          { name: '..', category: 'mass-banchengpin' },
        ],
      },
      { rootPath: ROOT, files: fs },
    );
    expect(result).toEqual({ deleted: 4, failed: 2 });
    expect(fs.deleted[fs.deleted.length - 1]).toBe(fs.key(ROOT, CAT, '_video_set_g.json'));
    expect(fs.files.size).toBe(0);
  });

  it('leaves no file of a listed set behind: members, film, storyboard and audio parameters', async () => {
    const fs = new MemoryShopFiles();
    const out = await createVideoSet(shots, direction, 'vset-1', ctx(fs));
    const g = out[0].videoSetGroupId;
    fs.put(ROOT, CAT, out[0].videoSetFiles.storyboardImage);
    fs.put(ROOT, CAT, out[0].videoSetFiles.shotVideo);
    fs.put(ROOT, 'gallery/tusheng-shipin', '套视频名-店铺A-产品演示-001-完整成片.mp4');
    await updateVideoSetStatus(g, null, 'globalAudio', 'success', {}, { rootPath: ROOT, files: fs });
    fs.put(ROOT, CAT, '套视频名-店铺A-产品演示-001-方向口播.mp3');
    const entry = (await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: '__video_sets__' }, { files: fs, hasBrowserRootHandle: () => false }))[0];
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const result = await deleteVideoSet(entry, { rootPath: ROOT, files: fs });
    warn.mockRestore();
    expect(fs.files.size).toBe(0);
    expect(fs.deleted[fs.deleted.length - 1]).toBe(fs.key(ROOT, CAT, `_video_set_${g}.json`));
    // Six files and the manifest went; the asked-for members never made (narration of shot 1,
    // keyframes and clips of shots 2 and 3) had no file, so nothing failed.
    expect(result).toEqual({ deleted: 7, failed: 0 });
  });

  it('counts no failure for members the listing found no file for: they were never made', async () => {
    const fs = new MemoryShopFiles();
    fs.put(ROOT, CAT, 'a-关键帧.png');
    fs.put(ROOT, CAT, '_video_set_g.json', '{}');
    const result = await deleteVideoSet(
      {
        videoSetManifestFileName: '_video_set_g.json',
        videoSetManifestCategory: 'mass-banchengpin',
        setImages: [
          { name: 'a-关键帧.png', category: 'mass-banchengpin', exists: true },
          { name: 'a-视频片段.mp4', category: 'mass-banchengpin', exists: false },
          { name: '02｜口播音频', path: '', category: 'mass-banchengpin', exists: false },
          { name: 'b-关键帧.png', category: 'mass-banchengpin', exists: true },
        ],
      },
      { rootPath: ROOT, files: fs },
    );
    // b-关键帧.png was listed but removed by hand since: that one is reported as skipped.
    expect(result).toEqual({ deleted: 2, failed: 1 });
    expect(fs.files.size).toBe(0);
  });
});

describe('the manifest queue', () => {
  const held = () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    return { gate, release };
  };
  const ticks = () => new Promise((r) => setTimeout(r, 20));

  it('writes a new set after a write of the same manifest already queued', async () => {
    const fs = new MemoryShopFiles();
    const at = 1_700_000_000_000;
    const groupId = `套视频名-店铺A-产品演示-001-${at.toString(36)}`;
    const { gate, release } = held();
    const earlier = enqueueVideoSetJob(ROOT, groupId, () => gate);
    const created = createVideoSet(shots, direction, 'vset-1', ctx(fs, at));
    await ticks();
    expect(fs.text(ROOT, CAT, `_video_set_${groupId}.json`)).toBeUndefined();
    release();
    await earlier;
    expect((await created)[0].videoSetGroupId).toBe(groupId);
    expect(fs.json(ROOT, CAT, `_video_set_${groupId}.json`).groupId).toBe(groupId);
  });

  it('deletes the manifest after a member write queued before it, which then finds no set to write back', async () => {
    const fs = new MemoryShopFiles();
    const out = await createVideoSet(shots, direction, 'vset-1', ctx(fs));
    const g = out[0].videoSetGroupId;
    fs.put(ROOT, CAT, out[0].videoSetFiles.storyboardImage);
    const { gate, release } = held();
    // A member the saver records while the set is being deleted: its manifest read, its write held.
    const slowWrites = Object.assign(Object.create(fs) as MemoryShopFiles, {
      saveFile: async (...a: Parameters<MemoryShopFiles['saveFile']>) => {
        await gate;
        return fs.saveFile(...a);
      },
    });
    const member = updateVideoSetStatus(g, out[0].id, 'storyboardImage', 'success', {}, { rootPath: ROOT, files: slowWrites });
    const stored = fs.text(ROOT, CAT, `_video_set_${g}.json`)!;
    const entry = (await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: '__video_sets__' }, { files: fs, hasBrowserRootHandle: () => false }))[0];
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const deleting = deleteVideoSet(entry, { rootPath: ROOT, files: fs });
    await ticks();
    expect(fs.text(ROOT, CAT, `_video_set_${g}.json`)).toBe(stored);
    release();
    await member;
    await deleting;
    warn.mockRestore();
    expect(fs.text(ROOT, CAT, `_video_set_${g}.json`)).toBeUndefined();
  });
});
