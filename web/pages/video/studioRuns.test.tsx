// The studio page on the fake host and service: a keyframe run and clip waiters keep going while
// the seller is on another page and land in the page when it comes back; the result saver saves
// every keyframe, clip, narration and music once, across reloads, and a save the shop folder
// refused is kept and written by a later try.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { answerReadsHere, createFakeHost, type FakeHost } from '../../services/testing/fakeHost';
import { fakeTaskService } from '../../services/testing/fakeTaskService';
import { emitVideoProgress, fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import { encodePng, solidImage } from '../../services/testing/pngFixture';
import '../../services/testing/domShims';
import { installObjectUrls } from '../../services/testing/objectUrl';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('./components/MassGalleryPanel', () => ({ MassGalleryPanel: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);
const toasts: string[] = [];
vi.mock('../../kits/generation/toast', () => ({ toast: (_kind: string, text: string) => void toasts.push(text) }));

import { useStore } from '../../shell/store';
import { markNavReload, pmKey } from '../../shell/pageMemory';
import { __resetProjectFolderStateForTests } from '../../services/files/ProjectFolderService';
import { runPollCycle } from '../../services/tasks/TaskPoller';
import { startResultSaver, __resetResultSaverForTests } from '../../services/saving/resultSaver';
import { readPngMetadata } from '../../services/files/pngMetadata';
import { VIDEO_SET_CATEGORY } from '../../services/gallery/videoSetManifest';
import { createVideoSet } from '../../services/saving';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { ImageToVideo } from './ImageToVideo';
import { PAGE_KEY, SESSION_KEYS } from './useImageToVideo';
import { __resetStudioBusyForTests } from './studio/busy';
import { __resetStudioStateForTests, studioPort } from './studio/studioStore';
import { generateTtsForSelectedShots } from './studio/audio';
import { blankShot } from './studio/shotRecord';
import type { CloneShot } from './studio/types';

const ROOT = '/shops/s1';
const DIR = '功能图/MASS-半成品';
let host: FakeHost;
let poller: ReturnType<typeof setInterval>;

const fakeService = () =>
  fakeTaskService({ other: (method, path) => (method === 'POST' && path === '/materials/upload-base64' ? { url: `https://cdn.test/up-${fakeApi.calls.length}.png` } : {}) });

const picture = (shade: number) => Buffer.from(encodePng(solidImage(2, 2, [shade, 40, 40, 255]))).toString('base64');
const clipBytes = (n: number) => Buffer.from(`clip-${n}`).toString('base64').padEnd(24, 'A');
// 18 bytes: bare base64 without padding, as a speech answer may carry it.
const audioBytes = (n: number) => Buffer.from(`audio-take-${n}`.padEnd(18, '.')).toString('base64');

const setNames = () => host.names(ROOT, VIDEO_SET_CATEGORY);
const keyframeFiles = () => setNames().filter((n) => n.includes('关键帧'));
const clipFiles = () => setNames().filter((n) => n.includes('视频片段'));
const saves = () => host.calls.filter((c) => c.command === 'save_file' && !String((c.args as { req?: { file_name?: string } }).req?.file_name).endsWith('.json'));
const manifest = () => {
  const name = setNames().find((n) => n.startsWith('_video_set_'))!;
  return JSON.parse(new TextDecoder().decode(host.files.get(`${ROOT}/${DIR}/${name}`)!));
};
const statuses = (kind: string) => manifest().shots.map((s: { statuses: Record<string, string> }) => s.statuses[kind]);
const shotStatuses = () => [...document.querySelectorAll('[data-status]')].map((e) => e.getAttribute('data-status'));
const keyframeButton = () => screen.getByText(/绘制选中的关键帧/).closest('button')!;

const DIRECTION = { id: 'product_demo', label: '产品演示' };

/** Three shots of one stored set, as the analysis leaves them. */
async function storedShots(direction: Record<string, unknown> = DIRECTION, patch: (i: number) => Partial<CloneShot> = () => ({})): Promise<CloneShot[]> {
  const shots = [1, 2, 3].map((i) =>
    blankShot({ id: `product_demo-vset-a-${i}`, index: i, title: `第${i}镜`, duration: '10', staticPrompt: `保温杯第${i}镜`, motionPrompt: '0-10s 缓推', ...patch(i) }),
  );
  return (await createVideoSet(shots as never, direction as never, 'vset-a', { rootPath: ROOT, shopName: '我的店' })) as unknown as CloneShot[];
}

function mount() {
  return render(
    <MemoryRouter>
      <AntApp>
        <ImageToVideo />
      </AntApp>
    </MemoryRouter>,
  );
}

/**
 * What a reload leaves: the running-task store and the shop, nothing of the page. An F5 keeps
 * the page memory in the window's session; a reset reload clears it too.
 */
function reload(service?: { reload(): void }, { keepMemory = false } = {}) {
  service?.reload();
  cleanup();
  __resetStudioStateForTests();
  __resetStudioBusyForTests();
  __resetResultSaverForTests();
  startResultSaver();
  if (keepMemory) return;
  sessionStorage.removeItem(pmKey(PAGE_KEY));
  markNavReload();
}

beforeEach(async () => {
  installObjectUrls();
  host = createFakeHost();
  installFakeHost(host);
  answerReadsHere(host);
  __resetProjectFolderStateForTests();
  __resetStudioStateForTests();
  __resetStudioBusyForTests();
  __resetResultSaverForTests();
  startResultSaver();
  // The shell's poller, faster: it brings finished tasks into the store for the saver.
  poller = setInterval(() => void runPollCycle(), 50);
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  toasts.length = 0;
  const models = [
    { id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: 20 },
    { id: 21, model_name: 'clip-a', model_type: 'video', is_active: true, billing_mode: 'per_call', base_cost: 20 },
    { id: 31, model_name: 'speech-a', model_type: 'audio', is_active: true, billing_mode: 'per_call', base_cost: 5 },
    { id: 41, model_name: 'suno-v5.5-single', model_type: 'audio', is_active: true, billing_mode: 'per_call', base_cost: 10 },
  ];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  useStore.setState({ runningTasks: [], currentProject: { rootPath: ROOT, name: '我的店' }, modelConfigs: models, taskTypeConfigs: [] } as never);
  sessionStorage.setItem(SESSION_KEYS.productImages, JSON.stringify(['https://cdn.test/cup.png']));
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  clearInterval(poller);
  __resetResultSaverForTests();
  vi.restoreAllMocks();
});

describe('studio runs that outlive the page', () => {
  it('a keyframe run goes on while the seller is away: coming back shows its keyframes, the busy flag clears, each is saved once', async () => {
    sessionStorage.setItem(pmKey(PAGE_KEY), JSON.stringify({ cloneShots: await storedShots() }));
    const service = fakeService();
    mount();
    await waitFor(() => expect(shotStatuses()).toEqual(['draft', 'draft', 'draft']), { timeout: 15000 });
    fireEvent.click(keyframeButton());
    await waitFor(() => expect(service.submitted, toasts.join('|') + JSON.stringify(fakeApi.calls.map((c) => c.path))).toHaveLength(1), { timeout: 15000 });

    // The seller goes to another page while the first keyframe draws.
    cleanup();
    service.finish(500, picture(10));
    await waitFor(() => expect(service.submitted, toasts.join('|')).toHaveLength(2), { timeout: 15000 });
    service.finish(501, picture(20));
    await waitFor(() => expect(service.submitted, toasts.join('|')).toHaveLength(3), { timeout: 15000 });

    // Back while the third is still drawing: the two saved meanwhile are there, the run is busy.
    mount();
    await waitFor(() => expect(shotStatuses()).toEqual(['storyboard_done', 'storyboard_done', 'storyboard_generating']), { timeout: 15000 });
    // Their pictures show once the saved files have been read back.
    await waitFor(() => expect(document.querySelectorAll('[data-testid="shot-keyframe"]')).toHaveLength(2), { timeout: 15000 });
    expect(keyframeButton().className).toMatch(/ant-btn-loading/);
    // A second mount starts no second waiter: the held task is followed once.
    expect(fakeApi.calls.filter((c) => c.path === '/tasks/502/poll')).toHaveLength(1);

    service.finish(502, picture(30));
    await waitFor(() => expect(shotStatuses()).toEqual(['storyboard_done', 'storyboard_done', 'storyboard_done']), { timeout: 15000 });
    await waitFor(() => expect(keyframeButton().className).not.toMatch(/ant-btn-loading/));
    expect(keyframeFiles()).toHaveLength(3);
    expect(saves()).toHaveLength(3);
    // Each keyframe carries its own prompt and the model by its name.
    const text = readPngMetadata(host.files.get(`${ROOT}/${DIR}/${keyframeFiles()[1]}`)!);
    expect(text).toMatchObject({ model: 'draw-a' });
    expect(text.prompt).toContain('保温杯第2镜');
    await waitFor(() => expect(statuses('storyboardImage')).toEqual(['success', 'success', 'success']));
    expect(service.submitted).toHaveLength(3);

    // A reload afterwards re-binds nothing and saves nothing again.
    reload(service);
    mount();
    await screen.findByText(/绘制选中的关键帧/, undefined, { timeout: 15000 });
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(saves()).toHaveLength(3);
    expect(keyframeFiles().filter((n) => /-\d{3}\.png$/.test(n))).toEqual([]);
  }, 60000);

  it('clip waiters land on the page after the seller came back, a refused save is kept and written later, and a reload saves each clip once', async () => {
    const shots = (await storedShots()).map((s, i) => {
      host.files.set(`${ROOT}/${DIR}/${s.videoSetFiles!.storyboardImage}`, Uint8Array.from(Buffer.from(picture(i), 'base64')));
      return { ...s, status: 'storyboard_done' as const, previewLocalPath: `${ROOT}/${DIR}/${s.videoSetFiles!.storyboardImage}` };
    });
    sessionStorage.setItem(pmKey(PAGE_KEY), JSON.stringify({ cloneShots: shots, selectedVideoModel: '21' }));
    const service = fakeService();
    mount();
    const clipsButton = await screen.findByText(/生成选中视频/, undefined, { timeout: 15000 });
    fireEvent.click(clipsButton.closest('button')!);
    await waitFor(() => expect(service.submitted, toasts.join('|')).toHaveLength(3), { timeout: 15000 });
    expect(useStore.getState().runningTasks.map((t) => (t.pageContext as { memberName?: string }).memberName)).toEqual(
      expect.arrayContaining(shots.map((s) => s.videoSetFiles!.shotVideo)),
    );

    cleanup();
    service.finish(500, clipBytes(1));
    await waitFor(() => expect(clipFiles()).toHaveLength(1), { timeout: 15000 });
    mount();
    await waitFor(() => expect(shotStatuses()).toEqual(['video_done', 'video_generating', 'video_generating']), { timeout: 15000 });

    // The shop folder refuses the second clip: the row says so, the clip is kept and written by
    // a later try once the folder takes files again. The third finishes while the page is gone.
    host.overrides.save_file = () => {
      throw '写入失败: Permission denied (os error 13)';
    };
    service.finish(501, clipBytes(2));
    await waitFor(() => expect(toasts).toContain('2. 第2镜：结果未保存（写入文件失败：写入失败: Permission denied (os error 13)），将自动重试保存'), { timeout: 15000 });
    expect(studioPort.get().tasks.find((r) => r.taskId === 501)).toMatchObject({ status: '未保存：写入文件失败：写入失败: Permission denied (os error 13)' });
    expect(shotStatuses()[1]).toBe('video_generating');
    delete host.overrides.save_file;
    await waitFor(() => expect(shotStatuses()).toEqual(['video_done', 'video_done', 'video_generating']), { timeout: 15000 });
    reload(service);
    service.finish(502, clipBytes(3));
    mount();
    await waitFor(() => expect(statuses('shotVideo')).toEqual(['success', 'success', 'success']), { timeout: 15000 });
    expect(clipFiles().sort()).toEqual(shots.map((s) => s.videoSetFiles!.shotVideo).sort());
    const records = useStore.getState().runningTasks as RunningTask[];
    expect(records.every((t) => t.shownByPage && t.resultData?.savedPaths?.length === 1)).toBe(true);

    // Yet another reload finds everything shown and saved.
    reload(service);
    mount();
    await screen.findByText(/生成选中视频/, undefined, { timeout: 15000 });
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(clipFiles()).toHaveLength(3);
    expect(service.submitted).toHaveLength(3);
  }, 60000);

  it('narration of a shot and of the direction and the music are each saved once across an F5 and a reset reload', async () => {
    const direction = { ...DIRECTION, globalTtsScript: '一按就开，六小时保温。', globalMusicDesc: '轻快的钢琴' };
    const shots = await storedShots(direction, (i) => (i === 1 ? { ttsText: '第一镜口播', selected: true } : {}));
    const audio = manifest().audio;
    sessionStorage.setItem(pmKey(PAGE_KEY), JSON.stringify({ cloneShots: shots, directions: [direction], activeDirectionId: DIRECTION.id, enabledDirections: [DIRECTION.id] }));
    const service = fakeService();
    mount();
    const ttsButton = (await screen.findByText(/生成语音（/, undefined, { timeout: 15000 })).closest('button')!;
    await act(() => generateTtsForSelectedShots(studioPort));
    await waitFor(() => expect(ttsButton.disabled, toasts.join('|')).toBe(false));
    fireEvent.click(ttsButton);
    await waitFor(() => expect(service.submitted, toasts.join('|')).toHaveLength(2), { timeout: 15000 });
    fireEvent.click(screen.getByText(/生成音乐（/).closest('button')!);
    await waitFor(() => expect(service.submitted, toasts.join('|')).toHaveLength(3), { timeout: 15000 });
    const members = [shots[0].videoSetFiles!.shotAudio, audio.globalAudioFileName, audio.globalMusicFileName];
    expect(useStore.getState().runningTasks.map((t) => (t.pageContext as { memberName?: string }).memberName)).toEqual(members);

    // The window reloads (F5); both narrations finish while the page is gone.
    reload(service, { keepMemory: true });
    service.finish(500, audioBytes(500));
    service.finish(501, audioBytes(501));
    mount();
    await waitFor(() => expect(manifest().audio.globalAudioStatus, toasts.join('|')).toBe('success'), { timeout: 15000 });
    await waitFor(() => expect(statuses('shotAudio')).toEqual(['success', 'empty', 'empty']));
    await waitFor(() => expect(screen.getByTestId('narration-player').getAttribute('data-src')).toBeTruthy());
    expect(screen.getByTestId('music-player').textContent).toBe('暂无音频');

    // The music finishes after a reset reload: nothing of the page is left, its set still is.
    reload(service);
    service.finish(502, audioBytes(502));
    mount();
    await waitFor(() => expect(manifest().audio.globalMusicStatus).toBe('success'), { timeout: 15000 });
    const audioNames = () => setNames().filter((n) => n.endsWith('.mp3'));
    expect(audioNames().sort()).toEqual([...members].sort());
    expect(saves().filter((c) => String((c.args as { req: { file_name: string } }).req.file_name).endsWith('.mp3'))).toHaveLength(3);
    const params = JSON.parse(new TextDecoder().decode(host.files.get(`${ROOT}/${DIR}/${manifest().audioParamsFileName}`)!));
    expect(params).toEqual(manifest().audio);
    expect(params).toMatchObject({ globalAudioStatus: 'success', globalMusicStatus: 'success' });
    const records = useStore.getState().runningTasks as RunningTask[];
    expect(records.every((t) => t.shownByPage && t.resultData?.savedPaths?.length === 1)).toBe(true);

    // Yet another reload finds everything shown and saved; nothing was submitted again.
    reload(service);
    mount();
    await screen.findByText(/生成语音（/, undefined, { timeout: 15000 });
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(audioNames()).toHaveLength(3);
    expect(saves().filter((c) => String((c.args as { req: { file_name: string } }).req.file_name).endsWith('.mp3'))).toHaveLength(3);
    expect(service.submitted).toHaveLength(3);
  }, 60000);
});

describe('what the studio shows while it works', () => {
  const runStep = () => document.querySelector('[data-testid="run-step"]')?.textContent ?? '';
  const runStatus = () => document.querySelector('[data-testid="run-status"]')?.textContent ?? '';
  const filmButton = () => screen.getByText('合成完整视频').closest('button')!;

  async function mountWithClips() {
    const shots = (await storedShots()).map((s) => ({ ...s, status: 'video_done' as const, videoLocalPath: `${ROOT}/${DIR}/${s.videoSetFiles!.shotVideo}` }));
    sessionStorage.setItem(pmKey(PAGE_KEY), JSON.stringify({ cloneShots: shots }));
    fakeService();
    mount();
    await waitFor(() => expect(filmButton().disabled).toBe(false), { timeout: 15000 });
  }

  it('the film shows the host\'s percentage as it rises and ends at the saved film', async () => {
    await mountWithClips();
    let answer!: (v: unknown) => void;
    host.overrides.compose_final_video = () => new Promise((r) => (answer = r));
    fireEvent.click(filmButton());
    await waitFor(() => expect(host.calls.some((c) => c.command === 'compose_final_video')).toBe(true));
    for (const percent of [0, 18, 57, 100]) {
      act(() => emitVideoProgress('compose_final_video', percent));
      await waitFor(() => expect(runStep()).toMatch(new RegExp(`正在合成完整视频.*${percent}%`)));
    }
    expect(runStep()).not.toMatch(/秒/);
    await act(async () =>
      answer({ output_path: `${ROOT}/功能图/商品视频/杯-完整成片.mp4`, mode: 'concat_only', input_count: 3, has_narration: false, has_background_music: false }),
    );
    await screen.findByText('完整成片（3镜头｜无额外音频）', undefined, { timeout: 15000 });
    await waitFor(() => expect(runStep()).toBe(''));
    expect(statuses('shotVideo')).toHaveLength(3);
    expect(manifest().finalVideoStatus).toBe('success');
    expect(manifest().finalVideoFileName).toBe('杯-完整成片.mp4');
  }, 30000);

  it('a failed film shows its reason in the action area, not a percentage', async () => {
    await mountWithClips();
    let refuse!: (e: unknown) => void;
    host.overrides.compose_final_video = () => new Promise((_, r) => (refuse = r));
    fireEvent.click(filmButton());
    await waitFor(() => expect(host.calls.some((c) => c.command === 'compose_final_video')).toBe(true));
    act(() => emitVideoProgress('compose_final_video', 40));
    await waitFor(() => expect(runStep()).toMatch(/40%/));
    await act(async () => refuse('分镜 2（第2镜）合成失败: Invalid data found when processing input'));
    await waitFor(() => expect(runStatus()).toContain('合成失败：分镜 2（第2镜）合成失败: Invalid data found when processing input'));
    expect(runStep()).toBe('');
    expect(document.body.textContent).not.toMatch(/40%/);
    expect(manifest().finalVideoStatus).not.toBe('success');
  }, 30000);

  // The review and the rewrite it leads to: a double click starts one task, the button is busy
  // and the action area names the step until the answer is in, and the service's refusal is shown.
  const REVIEW = { overall_score: 72, directions_review: [{ direction_id: 'product_demo', direction_label: '产品演示', direction_score: 70, issues: ['节奏平'], suggestions: ['加特写'] }] };
  it.each([
    { button: /^分镜评审（/, step: '正在评审分镜', refusal: '评审服务暂不可用' },
    { button: /^一键优化分镜（/, step: '正在按评审优化分镜', refusal: '珀币余额不足，请充值' },
  ])('$button: a double click runs once, busy and named in the action area, and a refusal shows its words', async ({ button, step, refusal }) => {
    sessionStorage.setItem(pmKey(PAGE_KEY), JSON.stringify({ cloneShots: await storedShots(), shotDirectionReviewResult: REVIEW }));
    const service = fakeService();
    mount();
    const find = () => screen.getAllByRole('button').find((b) => button.test(b.textContent?.trim() ?? ''))!;
    await waitFor(() => expect(find()).toBeTruthy(), { timeout: 15000 });
    fireEvent.click(find(), { detail: 1 });
    fireEvent.click(find(), { detail: 2 });
    await waitFor(() => expect(service.submitted).toHaveLength(1), { timeout: 15000 });
    await waitFor(() => expect(find().className).toMatch(/ant-btn-loading/));
    expect(runStep()).toContain(step);
    // a late click while it runs starts nothing either
    fireEvent.click(find(), { detail: 1 });
    await act(() => new Promise((r) => setTimeout(r, 200)));
    expect(service.submitted).toHaveLength(1);
    service.fail(service.submitted[0].id, refusal);
    await waitFor(() => expect(toasts).toContain(refusal), { timeout: 15000 });
    await waitFor(() => expect(find().className).not.toMatch(/ant-btn-loading/));
    expect(runStep()).toBe('');
  }, 30000);

  it('the review dialog ends above the action area and leaves its buttons pressable', async () => {
    sessionStorage.setItem(pmKey(PAGE_KEY), JSON.stringify({ cloneShots: await storedShots(), shotDirectionReviewResult: REVIEW }));
    fakeService();
    mount();
    // the studio's two columns each pin an area: the dialog ends above the higher one
    const areas = await screen.findAllByTestId('action-area', undefined, { timeout: 15000 });
    expect(areas).toHaveLength(2);
    areas.forEach((area, i) => vi.spyOn(area, 'getBoundingClientRect').mockReturnValue({ top: 610 + 40 * i, bottom: 800, left: 0, right: 1280, width: 1280, height: 190, x: 0, y: 610, toJSON: () => ({}) }));
    fireEvent.click(screen.getByText('查看评审结果').closest('button')!);
    const title = await screen.findByText('分镜评审结果（总分 72/100）');
    const content = title.closest('.ant-modal-content') as HTMLElement;
    expect(content.style.maxHeight).toBe('594px');
    expect((title.closest('.ant-modal-wrap') as HTMLElement).style.pointerEvents).toBe('none');
    expect(document.querySelector('.ant-modal-mask')).toBeNull();
  }, 30000);

  it('narration and music show whether they render, are saved or failed with the service\'s reason', async () => {
    const direction = { ...DIRECTION, globalTtsScript: '一按就开，六小时保温。', globalMusicDesc: '轻快的钢琴' };
    const shots = await storedShots(direction);
    sessionStorage.setItem(pmKey(PAGE_KEY), JSON.stringify({ cloneShots: shots, directions: [direction], activeDirectionId: DIRECTION.id, enabledDirections: [DIRECTION.id] }));
    const service = fakeService();
    mount();
    const ttsButton = (await screen.findByText(/生成语音（/, undefined, { timeout: 15000 })).closest('button')!;
    expect(runStatus()).not.toMatch(/口播|背景音乐/);
    fireEvent.click(ttsButton);
    await waitFor(() => expect(service.submitted).toHaveLength(1), { timeout: 15000 });
    // The shell's poller hears the service say the task runs.
    await waitFor(() => expect(runStatus()).toContain('口播：生成中'), { timeout: 15000 });
    fireEvent.click(screen.getByText(/生成音乐（/).closest('button')!);
    await waitFor(() => expect(runStatus()).toContain('背景音乐：生成中'), { timeout: 15000 });

    service.finish(500, audioBytes(500));
    await waitFor(() => expect(runStatus()).toContain('口播：已保存'), { timeout: 15000 });
    expect(runStatus()).toContain('背景音乐：生成中');
    service.fail(501, '音乐服务繁忙，请稍后重试');
    await waitFor(() => expect(runStatus()).toContain('背景音乐：失败（音乐服务繁忙，请稍后重试）'), { timeout: 15000 });
    expect(runStatus()).toContain('口播：已保存');
    expect(manifest().audio.globalAudioStatus).toBe('success');
  }, 60000);
});
