import { describe, expect, it, vi } from 'vitest';
import { listImages, type GalleryEntry } from './listImages';
import { MemoryShopFiles } from './testing/memoryShopFiles';
import { updateVideoSetStatus } from './videoSetManifest';
import { createVideoSet } from '../saving/setFiles';

const ROOT = '/shops/A';
const displayUrl = vi.fn(async (a: { tab: string; category: string; fileName: string; subPath?: string; extraRootPath?: string }) =>
  `url:${a.extraRootPath ?? ''}${a.tab}/${a.category}${a.subPath ? '/' + a.subPath : ''}/${a.fileName}`,
);
const deps = (files: MemoryShopFiles) => ({ files, getDisplayUrl: displayUrl, hasBrowserRootHandle: () => false });
const summary = (list: GalleryEntry[]) => list.map((e) => [e.id, e.name, e.setCount ?? null]);

function posterFolder() {
  const fs = new MemoryShopFiles();
  const cat = 'gallery/zhutu-haibao';
  fs.put(ROOT, cat, '_set_insp-1-a.json', JSON.stringify({
    groupId: 'insp-1-a',
    title: '海报-店-001',
    images: [
      { positionId: 'hero', positionLabel: '主视觉', fileName: 'h1.png', status: 'success' },
      { positionId: 'detail', positionLabel: '细节', fileName: '', status: 'failed', error: '无结果' },
      { positionId: 'sp', positionLabel: '卖点', fileName: 'gallery/zhutu-haibao/sp1.png' },
    ],
  }));
  fs.put(ROOT, cat, 'h1.png');
  fs.put(ROOT, `${cat}/old`, 'sp1.png');
  fs.put(ROOT, cat, '_set_insp-2-b.json', JSON.stringify({ groupId: 'insp-2-b', productTitle: '杯子', images: [{ positionId: 'a', fileName: 'x2.png' }] }));
  fs.put(ROOT, cat, 'x2.png');
  fs.put(ROOT, cat, '_set_insp-3-c.json', JSON.stringify({ groupId: 'insp-3-c', title: '全删了', images: [{ positionId: 'a', fileName: 'gone.png' }] }));
  fs.put(ROOT, cat, '_set_broken.json', '{not json');
  fs.put(ROOT, cat, 'loose.jpg');
  fs.put(ROOT, cat, 'clip.mp4');
  fs.put(ROOT, cat, 'notes.txt');
  return fs;
}

describe('listImages, image-set folder', () => {
  it('groups two image sets into cards and lists loose images and folders after them', async () => {
    const fs = posterFolder();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const list = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: 'zhutu-haibao' }, deps(fs));
    expect(warn).toHaveBeenCalledWith('[listImages] 读取套图元数据失败: _set_broken.json');
    warn.mockRestore();
    expect(summary(list)).toEqual([
      ['set-zhutu-haibao-insp-1-a', '海报-店-001', 3],
      ['set-zhutu-haibao-insp-2-b', '杯子', 1],
      ['gallery-zhutu-haibao-loose.jpg', 'loose.jpg', null],
      ['gallery-dir-zhutu-haibao-old-3', 'old', null],
    ]);
    const [first] = list;
    expect(first.setKind).toBe('detail_set');
    expect(first.mediaType).toBeUndefined();
    expect(first.path).toBe('gallery/zhutu-haibao/h1.png');
    const members = await first.getSetImages!();
    expect(members.map((m) => [m.name, m.status, m.exists, m.path, m.url])).toEqual([
      ['h1.png', 'success', true, 'gallery/zhutu-haibao/h1.png', 'url:gallery/zhutu-haibao/h1.png'],
      ['空位-2', 'failed', false, '', ''],
      ['sp1.png', 'success', true, 'gallery/zhutu-haibao/old/sp1.png', 'url:gallery/zhutu-haibao/old/sp1.png'],
    ]);
    expect(members[2].originalFilePath).toBe('/shops/A/gallery/zhutu-haibao/old/sp1.png');
    expect(members[1].error).toBe('无结果');
  });

  it('takes a member from the set\'s own folder when a sub-folder holds a file of the same name', async () => {
    const fs = posterFolder();
    // Both sub-folders are walked after the top-level file.
    fs.put(ROOT, 'gallery/zhutu-haibao/old', 'h1.png');
    fs.put(ROOT, 'gallery/zhutu-haibao/zz', 'h1.png');
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const list = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: 'zhutu-haibao' }, deps(fs));
    vi.mocked(console.warn).mockRestore();
    const hero = list[0].setImages![0];
    expect(hero).toMatchObject({ name: 'h1.png', path: 'gallery/zhutu-haibao/h1.png', originalFilePath: '/shops/A/gallery/zhutu-haibao/h1.png' });
    expect(hero.subPath).toBeUndefined();
    expect(list[0].path).toBe('gallery/zhutu-haibao/h1.png');
    // Only in a sub-folder: still found there.
    expect(list[0].setImages![2].path).toBe('gallery/zhutu-haibao/old/sp1.png');
  });

  it('labels the screens of a super detail set written without labels by earlier versions', async () => {
    const fs = new MemoryShopFiles();
    const cat = 'gallery/xiangqingye-chaoneng';
    fs.put(ROOT, cat, '_set_dt-1-a.json', JSON.stringify({
      groupId: 'dt-1-a',
      productTitle: '风扇',
      images: [{ positionId: 'after_sale', fileName: 'a.png' }, { positionId: 'kv', positionLabel: '主图', fileName: 'b.png' }, { positionId: 'mine', fileName: 'c.png' }],
    }));
    for (const n of ['a.png', 'b.png', 'c.png']) fs.put(ROOT, cat, n);
    const [set] = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: 'xiangqingye-chaoneng' }, deps(fs));
    expect(set.setImages!.map((m) => m.positionLabel)).toEqual(['售后页', '主图', undefined]);
  });

  it('shows the same images one by one in the all-folders view', async () => {
    const fs = posterFolder();
    const list = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: '全部' }, deps(fs));
    const names = list.filter((e) => e.category === 'zhutu-haibao').map((e) => e.name);
    expect(names).toEqual(['clip.mp4', 'h1.png', 'loose.jpg', 'old', 'x2.png']);
    expect(list.some((e) => e.setKind)).toBe(false);
  });

  it('returns nothing without a root, and nothing for "other" without outside folders', async () => {
    const fs = posterFolder();
    expect(await listImages({ rootPath: '', tab: 'gallery', selectedCategory: '全部' }, deps(fs))).toEqual([]);
    expect(await listImages({ rootPath: ROOT, tab: 'other', selectedCategory: '全部' }, deps(fs))).toEqual([]);
  });
});

describe('listImages, video sets', () => {
  async function massFolder() {
    const fs = new MemoryShopFiles();
    const cat = 'gallery/mass-banchengpin';
    const ctx = { rootPath: ROOT, shopName: '店', files: fs, now: () => new Date(1_700_000_000_000) };
    const [s1, s2] = await createVideoSet(
      [
        { id: 'd-v-1', index: 1, title: '开场', ttsText: '你好' },
        { id: 'd-v-2', index: 2, title: '收尾' },
      ],
      { id: 'd', label: '产品演示', adCopy: '广告词' },
      'v',
      ctx,
    );
    fs.put(ROOT, cat, s1.videoSetFiles.storyboardImage);
    fs.put(ROOT, `${cat}/clips`, s1.videoSetFiles.shotVideo);
    fs.put(ROOT, 'gallery/tusheng-shipin', '套视频名-店-产品演示-001-完整成片.mp4');
    await updateVideoSetStatus(s2.videoSetGroupId, 'd-v-2', 'storyboardImage', 'failed', { error: '绘制失败' }, ctx);
    // loose files of a lost set: shot 01 has two roles, shot 02 one
    fs.put(ROOT, cat, '店-分镜01-开场-关键帧.png');
    fs.put(ROOT, cat, '店-分镜01-开场-视频片段.mp4');
    fs.put(ROOT, cat, '店-分镜02-收尾-分镜口播.mp3');
    fs.put(ROOT, cat, 'bgm.mp3');
    fs.put(ROOT, cat, '_video_set_broken.json', '{');
    fs.put(ROOT, 'gallery/quanneng-huitu', 'a.png');
    return { fs, groupId: s1.videoSetGroupId, names: s1.videoSetFiles };
  }

  it('groups the set once, forms one virtual set per shot and lists the rest loose', async () => {
    const { fs, groupId, names } = await massFolder();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const list = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: '全部' }, deps(fs));
    expect(warn).toHaveBeenCalledWith('[listImages] 读取套视频元数据失败: _video_set_broken.json');
    warn.mockRestore();
    expect(summary(list)).toEqual([
      [`video-set-mass-banchengpin-${groupId}`, '套视频名-店-产品演示-001', 7],
      ['virtual-video-set-mass-banchengpin|店-分镜01', '店（虚拟 1分镜）', 1],
      ['virtual-video-set-mass-banchengpin|店-分镜02', '店（虚拟 1分镜）', 1],
      ['gallery-mass-banchengpin-bgm.mp3-3', 'bgm.mp3', null],
      ['gallery-dir-mass-banchengpin-clips-4', 'clips', null],
      ['gallery-quanneng-huitu-a.png-5', 'a.png', null],
    ]);
    const set = list[0];
    expect(set.setKind).toBe('video_set');
    expect(set.videoSetManifestFileName).toBe(`_video_set_${groupId}.json`);
    expect(set.path).toBe(`gallery/mass-banchengpin/${names.storyboardImage}`);
    const m = set.setImages!;
    // Members that are not planned ("empty": no narration of shot 02, no mixed clips, no music)
    // are left out; the asked-for ones stay, found or not.
    expect(m.map((x) => x.positionLabel)).toEqual([
      '完整成片',
      '01 开场｜关键帧', '01 开场｜视频片段', '01 开场｜口播音频',
      '02 收尾｜关键帧', '02 收尾｜视频片段',
      '全局口播音频',
    ]);
    expect(m[0]).toMatchObject({ exists: true, category: 'tusheng-shipin', status: 'pending', path: 'gallery/tusheng-shipin/套视频名-店-产品演示-001-完整成片.mp4' });
    expect(m[2]).toMatchObject({ exists: true, subPath: 'clips', status: 'pending' });
    expect(m[3]).toMatchObject({ exists: false, status: 'pending' });
    expect(m[4]).toMatchObject({ exists: false, status: 'failed', error: '绘制失败' });
    expect(set.videoSetCompanionFiles).toEqual(['套视频名-店-产品演示-001-文件分镜表.json', '套视频名-店-产品演示-001-音频参数.json']);
    const virtual = list[1];
    expect(virtual.setImages!.map((x) => [x.positionLabel, x.mediaType])).toEqual([
      ['01｜关键帧', 'image'],
      ['01｜视频片段', 'video'],
    ]);
    expect(virtual.path).toBe('gallery/mass-banchengpin/店-分镜01-开场-关键帧.png');
    expect(virtual.mediaType).toBe('image');
    // files shown inside a set are not listed again
    expect(list.some((e) => e.name === names.storyboardImage || e.name.startsWith('店-分镜'))).toBe(false);
    expect(list.some((e) => e.name.endsWith('.json'))).toBe(false);
  });

  it('shows a not-planned member once its file exists, and lists a set of an earlier version whole', async () => {
    const fs = new MemoryShopFiles();
    const cat = 'gallery/mass-banchengpin';
    const ctx = { rootPath: ROOT, shopName: '店', files: fs };
    const [shot] = await createVideoSet([{ id: 'd-v-1', index: 1, title: '开场' }], { id: 'd', label: '演示' }, 'v', ctx);
    // A mixed clip made although the set did not plan one.
    fs.put(ROOT, cat, shot.videoSetFiles.mixedVideo);
    // A manifest without statuses or companion names, as earlier versions could leave one.
    fs.put(ROOT, cat, '_video_set_old.json', JSON.stringify({
      schema: 'ambercove.video_set.v1',
      groupId: 'old',
      title: '旧套',
      shots: [{ shotId: 's1', shotIndex: 1, shotTitle: '开场', files: { storyboardImage: '旧套-分镜01-开场-关键帧.png', shotAudio: '旧套-分镜01-开场-分镜口播.mp3' } }],
      audio: { globalMusicFileName: '旧套-背景音乐.mp3' },
    }));
    fs.put(ROOT, cat, '旧套-分镜01-开场-关键帧.png');
    fs.put(ROOT, cat, '旧套-文件分镜表.json', '{}');
    const list = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: '__video_sets__' }, deps(fs));
    const labels = (e: GalleryEntry) => e.setImages!.map((x) => [x.positionLabel, x.exists]);
    expect(labels(list.find((e) => e.setGroupId === shot.videoSetGroupId)!)).toEqual([
      ['完整成片', false],
      ['01 开场｜关键帧', false],
      ['01 开场｜视频片段', false],
      ['01 开场｜带口播视频', true],
    ]);
    const old = list.find((e) => e.setGroupId === 'old')!;
    expect(labels(old)).toEqual([
      ['完整成片', false],
      ['01 开场｜关键帧', true],
      ['01 开场｜视频片段', false],
      ['01 开场｜口播音频', false],
      ['01 开场｜带口播视频', false],
      ['全局背景音乐', false],
    ]);
    expect(old.setImages!.filter((x) => !x.exists).every((x) => x.status === 'pending')).toBe(true);
    expect(old.videoSetCompanionFiles).toEqual(['旧套-文件分镜表.json']);
  });

  it('keeps a video-set member in the set\'s folder when a sub-folder has a file of the same name', async () => {
    const { fs, names } = await massFolder();
    // A folder whose name sorts after the file, so it is walked after it.
    fs.put(ROOT, 'gallery/mass-banchengpin/镜头备份', names.storyboardImage);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const list = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: '全部' }, deps(fs));
    vi.mocked(console.warn).mockRestore();
    const keyframe = list[0].setImages![1];
    expect(keyframe).toMatchObject({ exists: true, path: `gallery/mass-banchengpin/${names.storyboardImage}` });
    expect(keyframe.subPath).toBeUndefined();
    // The top-level file is inside the set, so it is not listed again as a loose file.
    expect(list.filter((e) => e.name === names.storyboardImage)).toEqual([]);
  });

  it('lists only sets and folders in the video-sets view', async () => {
    const { fs } = await massFolder();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const list = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: '__video_sets__' }, deps(fs));
    warn.mockRestore();
    expect(list.map((e) => e.setKind ?? (e.isDir ? 'dir' : 'file'))).toEqual(['video_set', 'video_set', 'video_set', 'dir']);
  });

  it('drops a video set none of whose files exists', async () => {
    const fs = new MemoryShopFiles();
    await createVideoSet([{ id: 'd-v-1', index: 1, title: 'x' }], { id: 'd', label: 'L' }, 'v', { rootPath: ROOT, files: fs });
    const list = await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: 'mass-banchengpin' }, deps(fs));
    expect(list).toEqual([]);
  });
});

describe('listImages, plain tabs', () => {
  it('lists works and outside folders with their paths and addresses', async () => {
    const fs = new MemoryShopFiles();
    fs.put(ROOT, 'works/服装', 'w.png');
    fs.put(ROOT, 'works/服装', 'w.json');
    fs.mkdir(ROOT, 'works/主图/sub');
    fs.put('/outside/pics', 'sub', 'o.webp');
    const works = await listImages({ rootPath: ROOT, tab: 'works', selectedCategory: '全部' }, deps(fs));
    expect(works.map((e) => [e.id, e.path, e.originalFilePath ?? null])).toEqual([
      ['works-服装-w.png-1', 'works/服装/w.png', '/shops/A/works/服装/w.png'],
      ['works-dir-主图-sub-2', 'works/主图/sub', null],
    ]);
    const other = await listImages({ rootPath: ROOT, tab: 'other', selectedCategory: '全部', extraPaths: ['/outside/pics'], subPaths: { '/outside/pics': 'sub' } }, deps(fs));
    expect(other).toHaveLength(1);
    expect(other[0]).toMatchObject({ path: '/outside/pics/sub/o.webp', originalFilePath: '/outside/pics/sub/o.webp', category: '/outside/pics', mediaType: 'image' });
    expect(await other[0].getUrl!()).toBe('url:/outside/picsother/sub/o.webp');
  });
});
