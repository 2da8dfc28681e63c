import { beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryShopFiles } from '../../../services/gallery/testing/memoryShopFiles';
import { createMemoryPort } from './port';
import { analyzeClone, analyzeProduct } from './analyze';
import { applyOptimization, oneClickOptimize, reviewShotDirections } from './review';
import { blankShot } from './shotRecord';
import type { CloneShot } from './types';

const submitTask = vi.fn();
const pollTask = vi.fn();
vi.mock('../../../services/tasks/submitTask', () => ({ submitTask: (...a: unknown[]) => submitTask(...a) }));
vi.mock('../../../services/tasks/pollTask', () => ({ pollTask: (...a: unknown[]) => pollTask(...a) }));

const ROOT = '/shops/A';
const SET_FOLDER = 'gallery/mass-banchengpin';

/** A product-demo answer of three 10 s shots whose texts follow the direction's beats. */
function demoAnswer(): string {
  const shot = (n: number, staticPrompt: string, motion: [string, string, string], from: string, to: string, roles: string[]) => ({
    shot_id: `shot-0${n}`,
    shot_index: n,
    shot_title: `第${n}镜`,
    duration: 10,
    timeline_roles: roles,
    static_prompt: staticPrompt,
    motion_prompt: `0-3s ${motion[0]}，3-7s ${motion[1]}，7-10s ${motion[2]}`,
    tts_text: `第${n}句口播`,
    frame_contract: {
      start_state: from,
      beats: [
        { start_second: 0, end_second: 5, from_state: from, to_state: `${from}之后` },
        { start_second: 5, end_second: 10, from_state: `${from}之后`, to_state: to },
      ],
      end_state: to,
    },
  });
  return JSON.stringify({
    productFacts: {
      productName: '晨光保温杯',
      category: '保温杯',
      structure: '直筒杯身，按压式弹盖，杯底防滑垫',
      color: '雾白',
      material: '304 不锈钢内胆，磨砂外壳',
      sellingPoints: ['一键弹盖', '六小时保温', '防漏'],
      mainView: '正面 45 度',
    },
    campaignDirections: [{ direction_id: 'product_demo', campaign_role: '演示功能' }],
    directions: [
      {
        direction_id: 'product_demo',
        direction_label: '产品演示',
        storyboard_sets: [
          {
            set_id: 'A',
            shots: [
              shot(1, '操作前的保温杯立在木桌上，杯盖合上', ['镜头缓推到杯身', '手指放到按键上', '准备按下'], '杯盖合上', '手指就位', ['establish']),
              shot(2, '手指停在杯盖按键上', ['按下按键', '杯盖弹开反馈清晰', '状态变化停留'], '手指就位', '杯盖打开', ['experience']),
              shot(3, '打开的杯子与热气', ['倒入热水', '使用完成', '效果展示'], '杯盖打开', '倒水完成', ['proof']),
            ],
          },
        ],
      },
    ],
    global_audio_plan: { ttsFullScript: '一按就开，六小时保温。', backgroundMusic: '轻快演示节奏', ttsStyle: '亲切' },
  });
}

function portWith(files: MemoryShopFiles, initial = {}) {
  return createMemoryPort(
    { productImages: ['p1', 'p2', 'p3', 'p4', 'p5'], refImages: ['s1', 's2', 's3', 's4'], totalDuration: '30', selectedImageAnalysisModel: '7', ...initial },
    { rootPath: ROOT, name: '店铺A', files },
  );
}

beforeEach(() => {
  submitTask.mockReset();
  pollTask.mockReset();
  submitTask.mockResolvedValue({ taskId: 11, pointsConsumed: 3 });
});

describe('product analysis', () => {
  it('sends the first seven images with every role, stores the set and reports the shots', async () => {
    pollTask.mockResolvedValue({ success: true, resultText: demoAnswer() });
    const files = new MemoryShopFiles();
    const port = portWith(files);
    await analyzeProduct(port);

    const sub = submitTask.mock.calls[0][0];
    expect(sub.taskType).toBe('image_analysis');
    expect(sub.images).toEqual(['p1', 'p2', 'p3', 'p4', 'p5', 's1', 's2']);
    expect(sub.extra.params.imageRoles).toEqual([...Array(5).fill('product_reference'), ...Array(4).fill('style_reference')]);
    expect(sub.extra.params).toMatchObject({ analysisKind: 'image_to_video_merged_analysis', productImageCount: 5, referenceImageCount: 4, directionIds: ['product_demo'] });
    expect(pollTask.mock.calls[0][1]).toEqual({ timeoutMs: 600000, intervalMs: 3000, preferWebSocket: false });

    const prompt: string = sub.prompt;
    const sections = ['你是商品广告创意总监。', '你必须在同一次 JSON 输出中', '【统一商品事实（所有方向必须共享，不得重新猜测）】', '【本方向业务分镜契约】', '【目标时长与关键帧原则】', '【本次方向规格】', '【导演参数】', '【JSON 严格性硬约束', '【参考输出结构（每个 direction 必须遵循的最小骨架）】'];
    const at = sections.map((t) => prompt.indexOf(t));
    expect(at.every((i) => i >= 0)).toBe(true);
    expect([...at].sort((a, b) => a - b)).toEqual(at);
    expect(prompt).not.toContain('未提供独立商品事实；必须只使用图片可见事实。');
    expect(prompt).not.toContain('未提供方向分工；本方向仍需保持独立购买理由。');
    expect(prompt).toMatch(/【目标时长与关键帧原则】\D*30 秒/);

    expect(port.toasts.at(-1)).toEqual({ kind: 'success', text: '已生成 1 个方向，3 个分镜' });
    const s = port.get();
    expect(s.cloneShots.map((x) => x.duration)).toEqual(['10', '10', '10']);
    expect(s.cloneShots[0].id).toMatch(/^product_demo-vset-[0-9a-z]+-shot_01$/);
    expect(s.activeSetId).toBe(s.cloneShots[0].id.replace(/-shot_01$/, ''));
    expect(s.storyboardWarnings).toEqual([]);
    expect(s.directions.find((d) => d.id === 'product_demo')?.globalTtsScript).toBe('一按就开，六小时保温。');
    expect(s.analyzingProduct).toBe(false);

    const manifests = [...files.files.keys()].filter((k) => k.includes('/_video_set_'));
    expect(manifests).toHaveLength(1);
    expect(manifests[0]).toMatch(/shops\/A\/gallery\/mass-banchengpin\/_video_set_套视频名-店铺A-产品演示-001-[0-9a-z]+\.json$/);
    expect(s.cloneShots[0].videoSetFiles?.storyboardImage).toBe('套视频名-店铺A-产品演示-001-分镜01-第1镜-关键帧.png');

    // a second run replaces the shots and writes -002 beside -001
    await analyzeProduct(port);
    expect(port.get().cloneShots).toHaveLength(3);
    expect(port.get().cloneShots[0].id).not.toBe(s.cloneShots[0].id);
    const titles = [...files.files.keys()].filter((k) => k.includes('/_video_set_')).map((k) => /产品演示-(\d{3})/.exec(k)?.[1]);
    expect(titles.sort()).toEqual(['001', '002']);
    expect(files.json(ROOT, SET_FOLDER, '套视频名-店铺A-产品演示-002-文件分镜表.json').shots).toHaveLength(3);
  });

  it('warns on thin facts and broken contracts without blocking, and stops on an unreadable storyboard', async () => {
    const thin = JSON.parse(demoAnswer());
    thin.productFacts = { category: '杯子' };
    thin.directions[0].storyboard_sets[0].shots[0].static_prompt = '木桌上的杯子';
    thin.directions[0].storyboard_sets[0].shots[0].motion_prompt = '0-10s 镜头推近';
    pollTask.mockResolvedValue({ success: true, resultText: JSON.stringify(thin) });
    const port = portWith(new MemoryShopFiles());
    await analyzeProduct(port);
    const w = port.get().storyboardWarnings;
    expect(w[0]).toBe('方向「产品演示」：商品分析资料信息量过少（<60 字），可能影响分镜质量，请提交视频前人工确认动作和商品事实。');
    expect(w.some((t) => t.startsWith('[DIRECTION_BEAT_MISSING] 方向「产品演示」：缺少业务节点「操作前状态」'))).toBe(true);
    expect(port.get().cloneShots).toHaveLength(3);

    pollTask.mockResolvedValue({ success: true, resultText: '{"productFacts":{"category":"杯"}}' });
    await analyzeProduct(port);
    expect(port.toasts.at(-1)?.text).toBe('商品分析完成但分镜编排解析失败：分析结果中没有 directions。建议重新点击分析重试。');
    expect(port.get().cloneShots).toHaveLength(3);
  });

  it.each([
    [{ productImages: [], refImages: [] }, '请先上传至少一张商品/参考图'],
    [{ enabledDirections: [] }, '请至少选择一个视频方向'],
  ])('refuses before submitting: %j', async (initial, text) => {
    const port = portWith(new MemoryShopFiles(), initial);
    await analyzeProduct(port);
    expect(submitTask).not.toHaveBeenCalled();
    expect(port.toasts).toEqual([{ kind: 'error', text }]);
  });

  it('reports a failed task with its reason and clears the busy flag', async () => {
    pollTask.mockResolvedValue({ success: false, error: '余额不足' });
    const port = portWith(new MemoryShopFiles());
    await analyzeProduct(port);
    expect(port.toasts.at(-1)).toEqual({ kind: 'error', text: '创意简报分析失败：余额不足' });
    expect(port.get().analyzingProduct).toBe(false);
  });
});

describe('clone analysis', () => {
  const cloneAnswer = JSON.stringify({
    referenceTimelineAnalysis: { estimatedTotalDurationSeconds: 12 },
    direction: { direction_id: 'clone_direction_1', theme_name: '晨光节奏' },
    storyboard_set: {
      set_id: 'S1',
      shots: [
        { id: 'a', title: '起', duration: 6, staticPrompt: '窗台上的杯子', motionPrompt: '0-6s 晨光扫过杯身' },
        { id: 'b', title: '落', duration: 6, staticPrompt: '手握杯子', motionPrompt: '0-6s 拿起喝一口' },
      ],
    },
    globalAudioPlan: { ttsFullScript: '早安，从一杯热水开始。', backgroundMusic: '清晨木吉他' },
  });

  it('sends the measured whole seconds and appends the shots beside the earlier ones', async () => {
    pollTask.mockResolvedValue({ success: true, resultText: cloneAnswer });
    const earlier = blankShot({ id: 'product_demo-vset-x-shot_01' });
    const port = portWith(new MemoryShopFiles(), {
      referenceVideos: ['blob:ref'],
      referenceVideoDurations: { 'blob:ref': 12.7 },
      cloneShots: [earlier],
      selectedVideoAnalysisModel: '9',
    });
    await analyzeClone(port);
    const sub = submitTask.mock.calls[0][0];
    expect(sub.taskType).toBe('video_clone_analysis');
    expect(sub.prompt).toContain('参考视频真实总时长 = 12 秒');
    expect(sub.extra).toMatchObject({ mode: 'video_clone', video_url: 'blob:ref', params: { analysisKind: 'shot_list', productImageCount: 5, totalImageCount: 7, video_duration_seconds: 12 } });
    const s = port.get();
    expect(s.cloneShots).toHaveLength(2);
    expect(s.cloneShots[0]).toBe(earlier);
    expect(s.cloneShots[1]).toMatchObject({ duration: '12', title: '起｜落' });
    expect(s.cloneDirections[0]).toMatchObject({ id: 'clone_direction_1', adCopy: '早安，从一杯热水开始。', backgroundAudio: '清晨木吉他' });
    expect(port.toasts.at(-1)).toEqual({ kind: 'success', text: '已解析 1 个复刻方向，1 个镜头' });
  });

  it('never submits a video whose length cannot be read', async () => {
    const port = portWith(new MemoryShopFiles(), { referenceVideos: ['blob:unknown'] });
    await analyzeClone(port);
    expect(submitTask).not.toHaveBeenCalled();
    expect(port.get().storyboardWarnings[0]).toMatch(/^无法获取参考视频真实时长/);
    expect(port.toasts.at(-1)).toEqual({ kind: 'error', text: '无法读取参考视频时长，请重新上传参考视频' });
  });
});

describe('review and optimisation', () => {
  const contract = (n: number) => ({
    startState: `s${n}`,
    beats: [{ startSecond: 0, endSecond: 10, fromState: `s${n}`, toState: `e${n}`, triggerAction: '', cameraAction: '', cutReason: '', visualFocus: '', visibleEvidence: '' }],
    endState: `e${n}`,
  });
  const made = (id: string, n: number): CloneShot =>
    blankShot({
      id,
      index: n,
      title: `镜头${n}`,
      duration: '10',
      staticPrompt: `静态${n}`,
      motionPrompt: `0-10s 动作${n}`,
      frameContract: contract(n),
      previewLocalPath: `k${n}.png`,
      videoLocalPath: `c${n}.mp4`,
      audioLocalPath: `a${n}.mp3`,
      status: 'video_done',
    });
  const shots = [made('product_demo-vset-a-s1', 1), made('product_demo-vset-a-s2', 2), made('unboxing-vset-b-s1', 1)];
  const rewrite = (motion2: string) =>
    JSON.stringify({
      directions: [
        {
          direction_id: 'product_demo',
          story_plan: '新的剧情',
          shots: [
            { shot_id: 'product_demo-vset-a-s1', static_prompt: '静态1', motion_prompt: '0-10s 动作1', duration: 10 },
            { shot_id: 'product_demo-vset-a-s2', static_prompt: '静态2', motion_prompt: motion2, duration: 10 },
          ],
        },
      ],
    });

  it('keeps the assets of unchanged shots and other directions, drops those of changed shots', () => {
    const state = { directions: createMemoryPort().get().directions, cloneDirections: [] };
    const out = applyOptimization(shots, state, rewrite('0-4s 按下按键，4-10s 杯盖弹开'));
    expect(out.ok).toBe(true);
    if (!out.ok) return;
    const [other, same, changed] = out.shots;
    expect(other).toBe(shots[2]);
    expect(same).toMatchObject({ id: 'product_demo-vset-a-s1', previewLocalPath: 'k1.png', videoLocalPath: 'c1.mp4', status: 'video_done' });
    expect(changed).toMatchObject({ id: 'product_demo-vset-a-s2', status: 'draft', motionPrompt: '0-4s 按下按键，4-10s 杯盖弹开' });
    expect(changed.previewLocalPath).toBeUndefined();
    expect(changed.videoLocalPath).toBeUndefined();
    expect(changed.audioLocalPath).toBeUndefined();
    expect(changed.frameContract).toEqual(contract(2));
    expect(out.directions.find((d) => d.id === 'product_demo')?.storyPlan).toBe('新的剧情');
  });

  it('refuses a rewrite whose prompts or timelines are unusable, keeping the new plans', () => {
    const state = { directions: createMemoryPort().get().directions, cloneDirections: [] };
    const noRange = applyOptimization(shots, state, rewrite('杯盖缓缓弹开'));
    expect(noRange).toMatchObject({ ok: false, error: expect.stringContaining('分镜「镜头2」动态提示词缺少可执行时间轴') });
    expect(noRange.directions.find((d) => d.id === 'product_demo')?.storyPlan).toBe('新的剧情');
    const longer = JSON.parse(rewrite('0-12s 动作'));
    longer.directions[0].shots[1].duration = 12;
    expect(applyOptimization(shots, state, JSON.stringify(longer))).toMatchObject({
      ok: false,
      error: '分镜「镜头2」的动态节拍必须从 0 秒连续覆盖到 12s，不能留出未定义的时间段。',
    });
  });

  it('reviews, then optimises through the service, and refuses to optimise without a review', async () => {
    const port = portWith(new MemoryShopFiles(), { cloneShots: shots, selectedVideoModel: 'runninghub-sora2-image-to-video' });
    await oneClickOptimize(port);
    expect(port.toasts.at(-1)).toEqual({ kind: 'error', text: '请先完成分镜评审才能优化' });

    pollTask.mockResolvedValueOnce({ success: true, resultText: '{"directions_review":[{"direction_id":"product_demo","direction_score":80}]}' });
    await reviewShotDirections(port);
    const review = submitTask.mock.calls[0][0];
    expect(review.images).toBeUndefined();
    expect(review.extra).toEqual({ mode: 'storyboard_review', params: { analysisKind: 'storyboard_review_text_only', directionCount: 1, shotCount: 2, mediaInput: 'none' } });
    expect(review.prompt).toContain('# 待评审分镜');
    expect(JSON.parse(review.prompt.split('# 待评审分镜\n')[1].split('\n\n# 评审标准')[0]).directions[0].shots).toHaveLength(2);
    expect(port.get()).toMatchObject({ reviewModalVisible: true, reviewingShotDirections: false });

    pollTask.mockResolvedValueOnce({ success: true, resultText: rewrite('0-5s 新动作，5-10s 收束') });
    await oneClickOptimize(port);
    const optimise = submitTask.mock.calls[1][0];
    expect(optimise.prompt).toContain('当前选择的视频模型仅支持每镜 10/15 秒');
    expect(optimise.extra.mode).toBe('storyboard_optimize');
    expect(port.get().cloneShots.map((x) => x.status)).toEqual(['video_done', 'video_done', 'draft']);
    expect(port.toasts.at(-1)?.text).toBe('分镜优化完成，已仅应用到参与评审的方向；其它方向及其关键帧、视频、音频资产已保留');
  });
});
