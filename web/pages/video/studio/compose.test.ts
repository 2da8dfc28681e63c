import { beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClientModule, fakeApi, refusal } from '../../../services/testing/fakeApi';
import { MemoryShopFiles } from '../../../services/gallery/testing/memoryShopFiles';
import { createVideoSet } from '../../../services/saving';
import { createMemoryPort } from './port';
import { blankShot } from './shotRecord';
import { assembleFilm } from './compose';
import { __resetStudioBusyForTests } from './busy';
import type { CloneShot } from './types';

const invoke = vi.fn();
let desktop = true;
const progress = new Set<(command: string, percent: number) => void>();
vi.mock('../../../services/hostKit', () => ({
  isDesktopShell: () => desktop,
  invoke: (...a: unknown[]) => invoke(...a),
  onVideoProgress: async (command: string, handler: (percent: number) => void) => {
    const l = (c: string, p: number) => c === command && handler(p);
    progress.add(l);
    return () => void progress.delete(l);
  },
  convertFileSrc: (p: string) => 'praven-file://' + p,
  hostApiBase: () => '',
  saveDownload: vi.fn(),
}));

vi.mock('../../../shell/apiClient', () => apiClientModule);

const ROOT = '/shops/A';
const SET = 'gallery/mass-banchengpin';

async function setWithClips(clipOn: number[], directionPatch = {}) {
  const files = new MemoryShopFiles();
  const list = [1, 2, 3].map((i) => blankShot({ id: `product_demo-vset-a-shot_0${i}`, index: i, title: `第${i}镜`, duration: '10' }));
  const stored = (await createVideoSet(list as never, { id: 'product_demo', label: '产品演示' } as never, 'vset-a', { rootPath: ROOT, shopName: '店铺A', files })) as unknown as CloneShot[];
  const shots = stored.map((s) => (clipOn.includes(s.index) ? { ...s, videoLocalPath: `${ROOT}/功能图/MASS-半成品/${s.videoSetFiles!.shotVideo}` } : s));
  const port = createMemoryPort({ cloneShots: [shots[2], shots[0], shots[1]] }, { rootPath: ROOT, name: '店铺A', files });
  port.set((s) => ({
    directions: s.directions.map((d) =>
      d.id === 'product_demo' ? { ...d, audioLocalPath: '/shops/A/n.mp3', musicLocalPath: '/shops/A/m.mp3', ...directionPatch } : d,
    ),
  }));
  return { port, files, shots };
}

let commandResult: unknown;
beforeEach(() => {
  invoke.mockReset();
  commandResult = undefined;
  // The file server's port is asked for once; every other call is the command under test.
  invoke.mockImplementation(async (command: string) => {
    if (command === 'get_file_server_port') return 5555;
    if (commandResult instanceof Error) throw commandResult;
    return commandResult;
  });
  __resetStudioBusyForTests();
  desktop = true;
});

describe('composing the film', () => {
  it('joins the clipped shots in index order under the manifest name, without audio when both switches are off', async () => {
    const { port, files, shots } = await setWithClips([3, 1], { useGlobalTtsInCompose: false, useGlobalMusicInCompose: false });
    commandResult = ({ output_path: '/shops/A/功能图/商品视频/x-完整成片.mp4', mode: 'concat_only', input_count: 2, has_narration: false, has_background_music: false });
    await assembleFilm(port);
    const calls = () => invoke.mock.calls.filter((c) => c[0] !== 'get_file_server_port');
    const [command, { req }] = calls()[0];
    expect(command).toBe('compose_final_video');
    expect(req.shots.map((s: { index: number }) => s.index)).toEqual([1, 3]);
    expect(req).not.toHaveProperty('global_narration_path');
    expect(req).not.toHaveProperty('background_music_path');
    expect(req).not.toHaveProperty('output_category');
    expect(req.output_file_name).toBe('套视频名-店铺A-产品演示-001-完整成片.mp4');
    const row = port.get().tasks[0];
    expect(row).toMatchObject({ label: '完整成片（2镜头｜无额外音频）', status: '合成完成（仅拼接镜头，已保存本地）', outputKind: 'final_work' });
    expect(row.videoUrl).toBe('http://127.0.0.1:5555/' + encodeURIComponent('/shops/A/功能图/商品视频/x-完整成片.mp4'));
    const manifest = files.json(ROOT, SET, `_video_set_${shots[0].videoSetGroupId}.json`);
    expect(manifest).toMatchObject({ finalVideoStatus: 'success', finalVideoFileName: 'x-完整成片.mp4', finalVideoCategory: 'tusheng-shipin' });
  });

  it('sends the direction narration and music unless a shot has its own narration', async () => {
    const { port } = await setWithClips([1, 2]);
    commandResult = ({ output_path: '/o/f.mp4', mode: 'compose_with_bgm', input_count: 2, has_narration: true, has_background_music: true });
    await assembleFilm(port);
    const commands = () => invoke.mock.calls.filter((c) => c[0] !== 'get_file_server_port');
    expect(commands()[0][1].req).toMatchObject({ global_narration_path: '/shops/A/n.mp3', background_music_path: '/shops/A/m.mp3', bgm_volume: 0.22, narration_volume: 1 });
    expect(port.toasts.at(-1)?.text).toBe('完整视频合成完成：含口播 / 含背景乐');
    expect(port.get().tasks[0].status).toBe('合成完成（拼接并混入背景乐，已保存本地）');

    port.updateShot('product_demo-vset-a-shot_01', { audioLocalPath: '/shops/A/own.mp3' });
    await assembleFilm(port);
    const req = commands()[1][1].req;
    expect(req).not.toHaveProperty('global_narration_path');
    expect(req.shots[0].narration_path).toBe('/shops/A/own.mp3');
  });

  it('follows the host\'s percentage while ffmpeg runs, never lower, and ends without one at the saved film', async () => {
    const { port } = await setWithClips([1, 2]);
    const seen: Array<number | undefined> = [];
    invoke.mockImplementation(async (command: string) => {
      if (command === 'get_file_server_port') return 5555;
      // Another command's figures and a late lower one change nothing.
      for (const [c, p] of [['compose_final_video', 0], ['mix_video_audio', 90], ['compose_final_video', 35], ['compose_final_video', 20], ['compose_final_video', 100]] as const) {
        for (const l of [...progress]) l(c, p);
        seen.push(port.get().composePercent);
      }
      return { output_path: '/o/f.mp4', mode: 'compose_with_bgm', input_count: 2, has_narration: true, has_background_music: true };
    });
    await assembleFilm(port);
    expect(seen).toEqual([0, 0, 35, 35, 100]);
    expect(port.get().composePercent).toBeUndefined();
    expect(port.get().assembling).toBe(false);
    expect(port.get().tasks[0].label).toBe('完整成片（2镜头｜含口播 / 含背景乐）');
    expect(progress.size).toBe(0);
  });

  it('in a browser the service composes, with no percentage, and its refusal is the reason shown', async () => {
    desktop = false;
    const { port } = await setWithClips([1]);
    fakeApi.calls.length = 0;
    fakeApi.handler = () => {
      expect(progress.size).toBe(0);
      throw refusal(501, { detail: '网页端不支持合成完整视频，请使用桌面客户端' });
    };
    await assembleFilm(port);
    expect(fakeApi.calls.map((c) => c.path)).toEqual(['/media/compose-final-video']);
    expect(invoke.mock.calls.filter((c) => c[0] === 'compose_final_video')).toEqual([]);
    expect(port.get().composeFailure).toBe('网页端不支持合成完整视频，请使用桌面客户端');
    expect(port.get().composePercent).toBeUndefined();
  });

  it('passes the command refusal through and leaves the manifest alone', async () => {
    const { port, files, shots } = await setWithClips([1]);
    commandResult = new Error('未找到 ffmpeg，请在设置中指定 ffmpeg 路径');
    await assembleFilm(port);
    expect(port.toasts.at(-1)).toEqual({ kind: 'error', text: '未找到 ffmpeg，请在设置中指定 ffmpeg 路径' });
    expect(port.get().composeFailure).toBe('未找到 ffmpeg，请在设置中指定 ffmpeg 路径');
    expect(port.get().composePercent).toBeUndefined();
    expect(files.json(ROOT, SET, `_video_set_${shots[0].videoSetGroupId}.json`).finalVideoStatus).toBe('pending');
    expect(port.get().assembling).toBe(false);
  });
});
