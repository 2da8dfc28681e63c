// Pieces the studio's analysis prompts share: the block of facts the user typed in, JSON laid
// out for the model to read, and the voice and sound fields of a film's audio plan.

const HINT_HEADING =
  '【用户预填商品事实(用户在前端填写的补充信息,作为商品事实种子,LLM 必须与图片识别结果整合,无冲突时直接采纳,有冲突时优先图片可见事实,无法判断的字段用图片事实)】';

export const json = (value: unknown) => JSON.stringify(value, null, 2);

export function hintBlock(hint: string | undefined): string[] {
  const h = String(hint ?? '').trim();
  return h ? [HINT_HEADING, h] : [];
}

/** The audio plan's voice and sound fields, as every analysis answer carries them. */
export const AUDIO_PLAN_SKELETON = {
  ttsFullScript: '',
  ttsStyle: '',
  ttsLoudness: '',
  voiceConsistency: '',
  backgroundMusic: '',
  musicTempo: '',
  mixingRule: '',
  musicEmotion: '',
  soundEffects: '',
  soundConsistencyRule: '',
};

/** The strategy fields, timeline and model routing that close every shot of an answer. */
export const SHOT_STRATEGY_SKELETON = {
  category_strategy: '',
  visual_style_strategy: '',
  lighting_strategy: '',
  camera_strategy: '',
  rhythm_strategy: '',
  audio_strategy: '',
  drawing_model_strategy: '',
  video_model_strategy: '',
  timeline_strategy: '',
  timeline: { start: '00:00', end: '', duration: 0, transition: '' },
  model_routing: { shot_class: 'A_simple', reason: '' },
};
