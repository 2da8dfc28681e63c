// The refine instruction of the free drawing page: one line per refine setting moved off its default.
import { REFINE_SETTINGS, LEVEL_TEXT, LENGTH_TEXT, RETENTION_TEXT, DENSITY_TEXT, ADAPTATION_TEXT, CINEMATIC_TEXT, FUSION_TEXT, LANGUAGE_TEXT, type RefineSettings } from '../../../presets/drawing/refineSettings';

const isSet = (v: string | undefined) => Boolean(v) && v !== 'none';

/** The refinement requirements, one per line, in the order the model reads them. */
export function buildRefineInstruction(settings: RefineSettings): string {
  const d = REFINE_SETTINGS;
  const lines: string[] = [
    `润饰强度：${LEVEL_TEXT[settings.refineLevel] ?? LEVEL_TEXT[d.refineLevel]}`,
    `输出长度：${LENGTH_TEXT[settings.outputLength] ?? LENGTH_TEXT[d.outputLength]}`,
  ];
  const optional = (value: string, dflt: string, table: Record<string, string>, title: string) => {
    if (value !== dflt && table[value]) lines.push(`${title}：${table[value]}`);
  };
  optional(settings.structureRetention, d.structureRetention, RETENTION_TEXT, '结构保留');
  optional(settings.detailDensity, d.detailDensity, DENSITY_TEXT, '细节密度');
  optional(settings.modelAdaptation, d.modelAdaptation, ADAPTATION_TEXT, '模型适配');
  // medium is the default, so only light and strong ever reach the model.
  optional(settings.cinematicLevel, d.cinematicLevel, CINEMATIC_TEXT, '电影感');
  if (isSet(settings.visualStyle)) lines.push(`视觉风格：${settings.visualStyle}`);
  if (isSet(settings.filmStyle)) lines.push(`影片类型风格：${settings.filmStyle}`);
  if (isSet(settings.emotionStyle)) lines.push(`情感基调：${settings.emotionStyle}`);
  optional(settings.styleFusion, d.styleFusion, FUSION_TEXT, '风格融合');
  if (settings.autoFillMissing) lines.push('自动补全提示词中缺失的维度（主体、场景、光影、色调等）');
  optional(settings.languageMode, d.languageMode, LANGUAGE_TEXT, '语言模式');
  if (settings.preserveUserKeywords) lines.push('保留用户原始关键词不丢失');
  return lines.join('\n');
}
