import { describe, expect, it } from 'vitest';
import { buildCloneAnalysisPrompt, buildCreativeBriefPrompt, buildStoryboardPlanPrompt } from './analysisPrompts';
import { VIDEO_DIRECTIONS } from './vocabulary';

const demo = VIDEO_DIRECTIONS.find((d) => d.id === 'product_demo')!;
const tvc = VIDEO_DIRECTIONS.find((d) => d.id === 'tvc_ad')!;

describe('analysis prompts', () => {
  it('carries the hint only when given and lists the directions as JSON', () => {
    const withHint = buildCreativeBriefPrompt([demo], '  容量 500ml  ');
    expect(withHint).toContain('【用户预填商品事实(用户在前端填写的补充信息');
    expect(withHint).toContain('容量 500ml');
    expect(withHint).toContain('"direction_id": "product_demo"');
    expect(buildCreativeBriefPrompt([demo], '   ')).not.toContain('【用户预填商品事实');
  });

  it.each([
    ['a number in range', '30', 30],
    ['too long', '500', 120],
    ['too short', '1', 4],
    ['no number', 'abc', 15],
  ])('clamps the target seconds: %s', (_n, target, seconds) => {
    const prompt = buildStoryboardPlanPrompt([demo], target, undefined);
    const after = prompt.split('【目标时长与关键帧原则】')[1];
    expect(Number(/\d+/.exec(after)![0])).toBe(seconds);
  });

  it('asks for the TVC contract only of the TVC direction and keeps the fixed lines', () => {
    expect(buildStoryboardPlanPrompt([demo], 30, undefined)).not.toContain('【TVC 创意合同（tvc_ad 必须输出）】');
    const prompt = buildStoryboardPlanPrompt([tvc], 30, { cameraIntensity: 'premium' });
    expect(prompt).toContain('【TVC 创意合同（tvc_ad 必须输出）】');
    expect(prompt).toContain('- 运镜强度：高级大片感');
    expect(prompt).toContain('无：这是本批次第一个方向。');
    const skeleton = JSON.parse(prompt.split('【参考输出结构（每个 direction 必须遵循的最小骨架）】\n')[1]);
    expect(Object.keys(skeleton)).toEqual(['product_analysis', 'directions', 'global_audio_plan']);
  });

  it('states the measured length of the reference video, or asks for no shots without one', () => {
    const measured = buildCloneAnalysisPrompt(2, 5, 12.7, '', ['product_reference', 'product_reference', 'style_reference']);
    expect(measured).toContain('参考视频真实总时长 = 12 秒');
    expect(measured).toContain('图片 3 到 5 是参考图');
    expect(measured).toContain('【本次图片角色映射（仅说明数组顺序，不预设图片内容）】\n["product_reference","product_reference","style_reference"]');
    const unknown = buildCloneAnalysisPrompt(1, 1, 0);
    expect(unknown).not.toContain('参考视频真实总时长 =');
    expect(unknown).toContain('video_duration_error');
    expect(unknown).not.toContain('是参考图');
  });
});
