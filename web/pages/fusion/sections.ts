// The analysis record shown section by section in one text box, and the seller's edits of a
// section written back into the record ("key：value" lines).
import { normalizeList } from '../../services/analysis/analysisParser';
import { modeLabel, type FusionSection } from './state';

type Rec = Record<string, unknown>;
const isRec = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);

export const SECTIONS: Array<{ value: FusionSection; label: string }> = [
  { value: 'overview', label: '总览' },
  { value: 'product', label: '商品信息' },
  { value: 'styleDNA', label: '风格DNA' },
  { value: 'fusionPlan', label: '融合计划' },
  { value: 'fusionControls', label: '融合参数' },
];

const textOf = (v: unknown): string => (Array.isArray(v) ? v.map(String).filter(Boolean).join('、') : v === undefined || v === null ? '' : String(v).trim());

function overview(record: Rec): string {
  const product = isRec(record.product) ? record.product : {};
  const plan = isRec(record.fusionPlan) ? record.fusionPlan : {};
  const controls = isRec(record.fusionControls) ? record.fusionControls : {};
  const points = normalizeList(product.sellingPoints);
  const blocks = [
    ['产品', textOf(product.productName)],
    ['品类', textOf(product.category)],
    ['目标人群', textOf(product.targetAudience)],
    ['核心卖点', points.length ? '\n' + points.map((p, i) => `${i + 1}. ${p}`).join('\n') : ''],
    ['材质', textOf(normalizeList(product.materials))],
    ['色彩方案', textOf(product.colorScheme)],
    ['适用场景', textOf(normalizeList(product.scenes))],
    ['推荐模式', plan.recommendMode ? modeLabel(String(plan.recommendMode)) : ''],
    ['融合建议', textOf(plan.reasons)],
    ['参数说明', textOf(controls.preference)],
  ];
  return blocks
    .filter(([, v]) => v !== '')
    .map(([k, v]) => `${k}：${v}`)
    .join('\n\n');
}

export function sectionText(record: Rec | null, section: FusionSection): string {
  if (!record) return '';
  if (section === 'overview') return overview(record);
  const part = record[section];
  if (!isRec(part)) return '';
  return Object.entries(part)
    .map(([k, v]) => [k, textOf(v)] as const)
    .filter(([, v]) => v !== '')
    .map(([k, v]) => `${k}：${v}`)
    .join('\n');
}

const OPEN_KEYS: ReadonlySet<FusionSection> = new Set(['product', 'styleDNA']);

/** The record with the section's "key：value" lines applied; the overview is read-only. */
export function writeSectionBack(record: Rec, section: FusionSection, text: string): Rec {
  if (section === 'overview') return record;
  const part: Rec = isRec(record[section]) ? { ...(record[section] as Rec) } : {};
  let changed = false;
  for (const line of text.split('\n')) {
    const at = line.indexOf('：');
    if (at <= 0) continue;
    const key = line.slice(0, at).trim();
    const value = line.slice(at + 1).trim();
    if (!key) continue;
    const known = Object.prototype.hasOwnProperty.call(part, key);
    if (!known && !OPEN_KEYS.has(section)) continue;
    const next = OPEN_KEYS.has(section) && Array.isArray(part[key]) ? value.split('、').map((s) => s.trim()).filter(Boolean) : value;
    if (JSON.stringify(part[key]) !== JSON.stringify(next)) {
      part[key] = next;
      changed = true;
    }
  }
  return changed ? { ...record, [section]: part } : record;
}
