// Text rules shared by the readable analysis text and the page drawing texts.
import { isPlainObject } from '../../../services/analysis/jsonScan';

export const FACT_LABELS: Record<string, string> = {
  shape: '造型', form: '造型', structure: '结构',
  color: '颜色', primary_color: '主色', color_primary: '主色',
  secondary_color: '辅色', color_secondary: '辅色',
  material: '材质', mat: '材质', texture: '质感',
  size: '尺寸', dimension: '尺寸', style: '风格',
  function: '功能', usage: '用途', scene: '场景',
  armrest: '扶手', has_armrest: '扶手', cushion: '坐垫', seat: '坐垫',
  backrest: '靠背', frame: '框架', frame_color: '框架颜色', legs: '支脚',
  drawer: '抽屉', handle: '把手', tabletop: '台面', storage: '收纳',
  logo: '标识', pattern: '图案',
};

/** Markers only the readable analysis text carries; such a text is never a page's own instruction. */
export const ANALYSIS_TEXT_MARKERS = ['【商品分析】', '【参考详情页结构】', '【视觉DNA】', '【侵权规避规则】'];

export function isAnalysisLikeText(text: string): boolean {
  return ANALYSIS_TEXT_MARKERS.some((marker) => text.includes(marker));
}

export function factLabel(key: string): string {
  return FACT_LABELS[key] ?? FACT_LABELS[key.toLowerCase()] ?? key.replace(/_/g, ' ');
}

/** A value as display text: texts, numbers and truth values; anything else is empty. */
export function scalarText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

function joinedFields(obj: Record<string, unknown>, keys: string[], sep: string): string {
  return keys.map((k) => scalarText(obj[k])).filter((v) => v.trim() !== '').join(sep);
}

function listItemText(item: unknown): string {
  if (isPlainObject(item)) {
    return (
      joinedFields(item, ['slot', 'role', 'need', 'value'], '：') ||
      joinedFields(item, ['name', 'label', 'text', 'value'], '：') ||
      Object.entries(item)
        .filter(([, v]) => scalarText(v).trim() !== '')
        .map(([k, v]) => `${factLabel(k)}=${scalarText(v)}`)
        .join('；')
    );
  }
  return scalarText(item);
}

export function listText(value: unknown): string {
  if (Array.isArray(value)) return value.map(listItemText).filter((t) => t !== '').join('、');
  if (isPlainObject(value)) return factsText(value);
  return scalarText(value);
}

function factValueText(value: unknown): string {
  if (Array.isArray(value)) return value.map(scalarText).filter((t) => t !== '').join('/');
  return scalarText(value);
}

export function factsText(value: unknown): string {
  if (Array.isArray(value)) return value.map(scalarText).filter((t) => t !== '').join('；');
  if (isPlainObject(value)) {
    return Object.entries(value)
      .map(([k, v]) => [k, factValueText(v)] as const)
      .filter(([, v]) => v.trim() !== '')
      .map(([k, v]) => `${factLabel(k)}=${v}`)
      .join('；');
  }
  return scalarText(value);
}

export const REPLICA_CONSTRAINT =
  '。【复刻约束】严格遵循参考详情页的设计版式，不要增加或减少设计版式元素（如分区/装饰/留白节奏等）';

export type TransformMode = 'replica' | 'replace';

export function withReplicaConstraint(design: string, mode: TransformMode): string {
  const d = design.trim();
  return d && mode === 'replica' ? d + REPLICA_CONSTRAINT : d;
}

function slotList(page: Record<string, unknown>): unknown[] {
  const copy = page.copy_structure;
  if (Array.isArray(copy) && copy.length > 0) return copy;
  return Array.isArray(page.text_slots) ? page.text_slots : [];
}

function fieldText(slot: Record<string, unknown>, keys: string[]): string {
  for (const key of keys) {
    const text = scalarText(slot[key]);
    if (text.trim() !== '') return text;
  }
  return '';
}

/** Copy slots as instruction lines: what each slot is for and the new product's value. */
export function slotLines(page: Record<string, unknown>): string {
  return slotList(page)
    .map((slot, k) => {
      if (!isPlainObject(slot)) return scalarText(slot);
      const name = fieldText(slot, ['slot', 'name', 'label']) || `槽位${k + 1}`;
      const role = fieldText(slot, ['role']);
      const need = fieldText(slot, ['need']);
      const value = fieldText(slot, ['value']);
      return [
        name,
        role && `用途=${role}`,
        need && `取值=${need}`,
        value ? `新商品值=${value}` : '新商品值=空，生成时删除该项',
      ]
        .filter(Boolean)
        .join('；');
    })
    .filter((line) => line !== '')
    .join('\n  · ');
}

/** Where the copy sits on the page, slot by slot. */
export function slotLayout(page: Record<string, unknown>): string {
  return slotList(page)
    .map((slot, k) => {
      if (!isPlainObject(slot)) return `文案${k + 1}`;
      const name = fieldText(slot, ['slot', 'name', 'label']) || `文案${k + 1}`;
      const position = fieldText(slot, ['position', 'area', 'location']);
      const lines = fieldText(slot, ['lines']);
      const role = fieldText(slot, ['role']);
      return [name, position && `位置=${position}`, lines && `行数=${lines}`, role && `用途=${role}`].filter(Boolean).join('；');
    })
    .join(' / ');
}
