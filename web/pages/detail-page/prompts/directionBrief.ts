// One screen's brief as editable text, and the edited text read back into a brief.
import { readNumberedList } from '../../../services/analysis';
import { briefList, emptyBrief, type SuperAnalysis, type SuperDirectionBrief } from './superAnalysis';

export const NO_BRIEF_TEXT = '按用户可编辑分析文本中与当前方向相关的信息执行。';

export function renderDirectionBrief(brief: SuperDirectionBrief | null | undefined): string {
  if (!brief) return NO_BRIEF_TEXT;
  const lines: Array<[string, string]> = [
    ['【目标】', brief.goal],
    ['【消费者意图】', brief.consumerIntent],
    ['【本方向使用商品事实】', briefList(brief.productFactsToUse).join('；')],
    ['【视觉焦点】', brief.visualFocus],
    ['【品牌DNA应用】', brief.brandApplication],
    ['【构图建议】', brief.compositionSuggestion],
    ['【文字策略】', brief.textStrategy],
    ['【必须避开】', briefList(brief.avoid).join('；')],
  ];
  return lines
    .filter(([, v]) => (v ?? '').trim() !== '')
    .map(([label, v]) => label + v)
    .join('\n');
}

export function directionText(a: SuperAnalysis | null | undefined, key: string, fallback: string): string {
  const rendered = renderDirectionBrief(a?.directions?.[key]).trim();
  return !rendered || rendered === NO_BRIEF_TEXT ? fallback : rendered;
}

type TextField = 'goal' | 'consumerIntent' | 'visualFocus' | 'brandApplication' | 'compositionSuggestion' | 'textStrategy';
type ListField = 'productFactsToUse' | 'avoid';

const LABELS: Array<[TextField | ListField, string[]]> = [
  ['goal', ['目标']],
  ['consumerIntent', ['消费者意图']],
  ['productFactsToUse', ['本方向使用商品事实', '只消费商品事实', '商品事实']],
  ['visualFocus', ['视觉焦点']],
  ['brandApplication', ['品牌DNA应用', '品牌应用']],
  ['compositionSuggestion', ['构图建议', '构图']],
  ['textStrategy', ['文字策略', '文字']],
  ['avoid', ['必须避开', '避开']],
];
const LIST_FIELDS = new Set<string>(['productFactsToUse', 'avoid']);

function valueAfterLabel(line: string, label: string): string | undefined {
  for (const mark of ['：', ':']) if (line.startsWith(label + mark)) return line.slice(label.length + mark.length).trim();
  if (line.startsWith(`【${label}】`)) return line.slice(label.length + 2).trim();
  return undefined;
}

function findField(lines: string[], labels: string[]): string | undefined {
  for (const line of lines) {
    for (const label of labels) {
      const value = valueAfterLabel(line, label);
      if (value !== undefined) return value;
    }
  }
  return undefined;
}

export function parseDirectionText(edited: string, old: SuperDirectionBrief | null | undefined): SuperDirectionBrief {
  const base: SuperDirectionBrief = old ? { ...old, productFactsToUse: [...old.productFactsToUse], avoid: [...old.avoid] } : emptyBrief();
  const lines = edited
    .split(/[\r\n]+/)
    .map((l) => l.trim())
    .filter(Boolean);
  let found = false;
  for (const [field, labels] of LABELS) {
    const value = findField(lines, labels);
    if (value === undefined) continue;
    found = true;
    if (LIST_FIELDS.has(field)) base[field as ListField] = readNumberedList(value, /[、,，]+/);
    else base[field as TextField] = value;
  }
  if (!found) base.goal = edited.trim() || (old?.goal ?? '');
  return base;
}
