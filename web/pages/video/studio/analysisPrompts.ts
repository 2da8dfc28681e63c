// The studio's analysis prompts: the creative brief (product facts and each direction's
// campaign role), the storyboard plan of one direction, the two merged into one request, and
// the clone analysis of a reference video. Pure builders, one module per prompt; the section
// headings, key names and limits are what the parsers and the service rely on.
import type { ProductDirectorSettings } from '../../../presets/videoStudio';
import type { Direction } from './types';
import { buildCreativeBriefPrompt } from './briefPrompt';
import { CAMPAIGN_PLACEHOLDER, FACTS_PLACEHOLDER, buildStoryboardPlanPrompt } from './storyboardPrompt';

export { buildCreativeBriefPrompt } from './briefPrompt';
export { CAMPAIGN_PLACEHOLDER, FACTS_PLACEHOLDER, buildStoryboardPlanPrompt, type StoryboardPlanOptions } from './storyboardPrompt';
export { buildCloneAnalysisPrompt } from './clonePrompt';

const RULE = '='.repeat(48);

export function buildMergedAnalysisPrompt(
  directions: Direction[],
  target: unknown,
  settings: ProductDirectorSettings | undefined,
  hint?: string,
): string {
  const brief = buildCreativeBriefPrompt(directions, hint);
  const plan = buildStoryboardPlanPrompt(directions, target, settings, hint, { merged: true })
    .replace(FACTS_PLACEHOLDER, '直接消费上方同一次输出中的 productFacts（含 modelPersona 与 sceneContext），所有分镜不得与之矛盾，也不得重新猜测商品事实。')
    .replace(CAMPAIGN_PLACEHOLDER, '严格执行上方同一次输出中的 campaignDirections[0]：购买理由、钩子、主场景、证据、收益与节奏都按它落实到镜头。');
  return [
    brief,
    RULE,
    '你必须在同一次 JSON 输出中同时完成上方【商品识别+Campaign 分工】与下方【分镜编排】两部分，输出唯一一份完整 JSON。',
    '顶层只有四个并列的键：productFacts、campaignDirections（只含本方向一项）、directions、global_audio_plan；不要输出 product_analysis 键。',
    RULE,
    plan,
  ].join('\n');
}
