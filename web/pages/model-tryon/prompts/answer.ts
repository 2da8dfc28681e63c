// Reading the try-on analysis answer and rendering it into the editable prompt text.
import { extractAnalysisJson } from '../../../services/analysis/analysisParser';
import { isPlainObject, tryParse, type JsonObject } from '../../../services/analysis/jsonScan';

export const INCOMPLETE_ANALYSIS_TEXT = '【图片分析结果不完整，建议重新分析】';

function objectOf(text: string): JsonObject | null {
  const parsed = tryParse(text);
  if (!parsed.ok || !isPlainObject(parsed.value)) return null;
  const inner = parsed.value.STRUCTURED_DATA;
  return isPlainObject(inner) ? inner : parsed.value;
}

/** The plan object of an answer, or null when none can be read. */
export function readTryonAnswer(answer: string): JsonObject | null {
  const unfenced = answer
    .trim()
    .replace(/^```(?:json)?/i, '')
    .replace(/```$/, '');
  const first = unfenced.indexOf('{');
  const last = unfenced.lastIndexOf('}');
  const direct = first >= 0 && last > first ? objectOf(unfenced.slice(first, last + 1)) : null;
  if (direct) return direct;
  const repaired = extractAnalysisJson(answer);
  return repaired ? objectOf(repaired) : null;
}

const FIELDS: ReadonlyArray<[key: string, label: string]> = [
  ['productFidelity', '商品保真'],
  ['productValue', '商品价值'],
  ['modelFeatures', '模特特征'],
  ['modelSceneFit', '模特场景适配'],
  ['displayGoal', '展示目标'],
  ['fusionScene', '融合关系'],
  ['creativeCore', '创意母题'],
  ['visualWorld', '视觉世界观'],
  ['scaleAnchor', '比例锚点'],
  ['sceneStrategies', '创意情景策略'],
  ['avoidScenes', '规避方向'],
];

const STRATEGY_FIELDS: ReadonlyArray<[key: string, label: string]> = [
  ['sceneRole', '职责'],
  ['creativeMechanism', '创意机制'],
  ['scene', '场景'],
  ['action', '动作'],
  ['productVisibility', '商品展示'],
  ['camera', '镜头'],
  ['lighting', '光线'],
  ['distinctFrom', '差异'],
  ['avoid', '避让'],
];

// a list where a sentence was asked for still reads as one line
const text = (v: unknown): string =>
  typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : Array.isArray(v) ? v.map(text).filter(Boolean).join('、') : '';

function strategyLine(item: unknown, i: number): string {
  if (typeof item === 'string') {
    const body = item.trim().replace(/^情景\s*\d+\s*[：:]\s*/, '');
    return body ? `情景${i + 1}：${body}` : '';
  }
  if (!isPlainObject(item)) return '';
  const parts = STRATEGY_FIELDS.map(([k, label]) => (text(item[k]) ? `${label}=${text(item[k])}` : '')).filter(Boolean);
  return parts.length ? `情景${i + 1}：${parts.join('；')}` : '';
}

function fieldValue(key: string, value: unknown): string {
  if (key === 'sceneStrategies') {
    if (!Array.isArray(value)) return text(value);
    return value.map(strategyLine).filter(Boolean).join('\n');
  }
  return text(value);
}

/** The editable prompt text of an answer; mode decides how the person description is headed. */
export function renderTryonAnswer(answer: string, mode: string): string {
  const plan = readTryonAnswer(answer);
  if (!plan) return INCOMPLETE_ANALYSIS_TEXT;
  const personLabel = mode === 'feature_generation' ? '参考模特' : '人物参考';
  const lines = [...FIELDS, ['referenceFeatures', personLabel] as const]
    .map(([key, label]) => {
      const v = fieldValue(key, plan[key]);
      return v ? `【${label}】${v}` : '';
    })
    .filter(Boolean);
  return lines.length ? lines.join('\n') : answer.trim();
}

/** How many scene strategies the answer holds (0 when none can be read). */
export function sceneStrategyCount(answer: string): number {
  const plan = readTryonAnswer(answer);
  const list = plan?.sceneStrategies;
  return Array.isArray(list) ? list.filter((x, i) => strategyLine(x, i) !== '').length : 0;
}

/** The 【创意情景策略】 section of a prompt text, head excluded ('' when absent). */
function strategySection(prompt: string): { start: number; end: number } | null {
  const head = '【创意情景策略】';
  const at = prompt.indexOf(head);
  if (at < 0) return null;
  const from = at + head.length;
  const next = prompt.slice(from).search(/\n【/);
  return { start: at, end: next < 0 ? prompt.length : from + next };
}

/** The scene text of picture k (0-based) from the editable prompt; '' when it has none. */
export function sceneOfPicture(prompt: string, k: number): string {
  const section = strategySection(prompt);
  if (!section) return '';
  const body = prompt.slice(section.start + '【创意情景策略】'.length, section.end);
  const open = new RegExp(`情景\\s*${k + 1}\\s*[：:]\\s*`).exec(body);
  if (!open) return '';
  const rest = body.slice(open.index + open[0].length);
  const close = new RegExp(`情景\\s*${k + 2}\\s*[：:]`).exec(rest);
  return (close ? rest.slice(0, close.index) : rest).trim();
}

/** The prompt text without its 【创意情景策略】 section. */
export function withoutStrategySection(prompt: string): string {
  const section = strategySection(prompt);
  if (!section) return prompt;
  return (prompt.slice(0, section.start) + prompt.slice(section.end).replace(/^\n/, '')).trim();
}
