// Advanced options of the generation pages: on-product text protection and physical scale
// control, and the prompt paragraphs they add.

import {
  DEFAULT_SCALE_STRICTNESS,
  getScaleReference,
  getScaleStrictness,
  type ScaleStrictnessKey,
} from '../../presets/scaleReferences';

export interface ScaleControl {
  enabled: boolean;
  humanScale: boolean;
  dailyObjectScale: boolean;
  furnitureScale: boolean;
  doorHeightScale: boolean;
}

export interface AdvancedOptions {
  preserveText: boolean;
  scaleControl: ScaleControl;
  scaleRefs: string[];
  scaleStrictness: ScaleStrictnessKey;
}

const DEFAULTS: AdvancedOptions = {
  preserveText: true,
  scaleControl: { enabled: true, humanScale: true, dailyObjectScale: true, furnitureScale: true, doorHeightScale: true },
  scaleRefs: [],
  scaleStrictness: 'strict',
};

/** A fresh copy on every read, so no page shares the default's list or record. */
export function defaultAdvancedOptions(): AdvancedOptions {
  return { ...DEFAULTS, scaleControl: { ...DEFAULTS.scaleControl }, scaleRefs: [] };
}

export const DEFAULT_ADVANCED_OPTIONS: Readonly<AdvancedOptions> = Object.freeze(defaultAdvancedOptions());

export const PRESERVE_TEXT_RULE =
  '商品文字处理：商品表面的文字、Logo、变形字、错体字均作为图案纹理保留，按参考图原样还原其字形、笔画、位置、大小、颜色与排列；这些文字是商品外观的一部分，不得识别为标准字体重新渲染，不得翻译、纠错、简繁转换、补全或重新排版，也不得用相似字体替换。';

/** Strictness fragment and one line per resolved reference, in the order chosen. */
export function buildScaleReferencePrompt(refs: string[] | undefined, strictness?: string): string {
  const resolved = (refs ?? [])
    .filter((k) => typeof k === 'string' && k.trim() !== '')
    .map((k) => getScaleReference(k))
    .filter((r): r is NonNullable<typeof r> => r !== undefined);
  if (resolved.length === 0) return '';
  const level = getScaleStrictness(strictness ?? DEFAULT_SCALE_STRICTNESS) ?? getScaleStrictness(DEFAULT_SCALE_STRICTNESS)!;
  return [level.promptFragment, ...resolved.map((r) => 'scale reference: ' + r.promptFragment)].join('\n');
}

const LEGACY_LINES: [keyof Omit<ScaleControl, 'enabled'>, string][] = [
  [
    'humanScale',
    '人体尺度参照：以成年人手掌与手指为基准，马克杯高约8cm、300ml易拉罐直径约6.6cm；商品被手持或靠近人体时，比例必须与真实人手、人体一致，不得像玩具般缩小或夸张放大。',
  ],
  [
    'dailyObjectScale',
    '日常物件尺度：500ml瓶装饮料高约28cm、手机长约15-16cm、一元硬币直径约2.5cm；商品与常见物件同框时按真实尺寸摆放，体量关系必须可信。',
  ],
  [
    'furnitureScale',
    '家具陈设尺度：椅子坐高约45cm、餐桌高约75cm、沙发靠背高约70-90cm、置物层板间距约20-30cm；商品放在家具上或旁边时须符合家具真实尺度。',
  ],
  [
    'doorHeightScale',
    '建筑门高尺度：室内门高约200cm、宽约80cm，窗台高约90cm，踢脚线高约10-15cm；商品出现在室内空间时，以门窗为参照确定真实体量。',
  ],
];

/** The older switch-based scale lines; empty when no switch is on. */
export function buildScaleControlLines(control: Partial<ScaleControl> | undefined): string {
  const lines = LEGACY_LINES.filter(([key]) => control?.[key]).map(([, line]) => line);
  return lines.length ? ['【真实尺度约束】', ...lines].join('\n') : '';
}

export function buildAdvancedOptionsPrompt(options: Partial<AdvancedOptions> | undefined): string {
  if (!options) return '';
  const paragraphs: string[] = [];
  if (options.preserveText) paragraphs.push(PRESERVE_TEXT_RULE);
  if (options.scaleRefs && options.scaleRefs.length > 0) {
    paragraphs.push(buildScaleReferencePrompt(options.scaleRefs, options.scaleStrictness));
  } else if (options.scaleControl?.enabled) {
    paragraphs.push(buildScaleControlLines(options.scaleControl));
  }
  return paragraphs.filter((p) => p !== '').join('\n\n');
}

/**
 * Choosing references also turns on the matching legacy switches; a switch that is already on
 * stays on.
 */
export function deriveScaleControl(control: ScaleControl, refs: string[]): ScaleControl {
  const has = (k: string) => refs.includes(k);
  return {
    enabled: control.enabled || refs.length > 0,
    humanScale: control.humanScale || has('human_body') || has('human_hand'),
    dailyObjectScale: control.dailyObjectScale || has('everyday_objects'),
    furnitureScale: control.furnitureScale || has('furniture'),
    doorHeightScale: control.doorHeightScale || has('architectural'),
  };
}

/** The "已启用：" summary under the panel, or empty when nothing is active. */
export function advancedOptionsSummary(options: AdvancedOptions): string {
  const c = options.scaleControl;
  const legacyOn = c.enabled && (c.humanScale || c.dailyObjectScale || c.furnitureScale || c.doorHeightScale);
  const refsOn = options.scaleRefs.length > 0;
  if (!options.preserveText && !refsOn && !legacyOn) return '';
  let text = '已启用：';
  if (options.preserveText) text += ' 文字保护';
  if (refsOn || legacyOn) text += ' 尺度参照(' + options.scaleRefs.length + '项)';
  return text;
}

// --- on-product text fidelity -------------------------------------------------------------

export function buildTextFidelityInline(): string {
  return 'do NOT alter any text/characters/glyphs/logos already present on the product — they are part of the image';
}

export function buildTextFidelityBlock(): string {
  return [
    '[PRODUCT ON-IMAGE TEXT FIDELITY - HIGHEST PRIORITY]',
    '1. Every character, word, number, logo and glyph already printed on the product or its packaging is a graphic element of the product, not editable text.',
    '2. Preserve those characters exactly as in the reference image: the same characters, the same script (traditional Chinese stays traditional, simplified stays simplified), the same position, font style, weight and colour.',
    '3. Never translate, simplify, correct, normalise, re-typeset or re-render on-product text in a standard font, even when it looks misspelled, stylised or unusual.',
    '4. Any newly designed typography is an overlay placed in the free space around the product; it must never overlap, cover or replace the product or its printed text.',
  ].join('\n');
}

export function buildTextFidelityNegative(): string {
  return [
    'altered on-product text, changed printed labels or logos on the product',
    'on-product text in a different script than the reference, rewritten product lettering',
    'custom or variant glyphs on the product replaced by standard fonts',
    'on-product text translation, character rewriting, font substitution, glyph simplification, traditional-to-simplified conversion',
  ].join(', ');
}
