// The local prompt decorator of the drawing engine: a style suffix and a drawn set of scene,
// light and quality words appended to the seller's base prompt, and the automatic negative prompt.

export const DECORATOR_STYLES: readonly { label: string; suffix: string }[] = Object.freeze([
  { label: '写实', suffix: 'photorealistic, ultra detailed, professional photography, high resolution' },
  { label: '插画', suffix: 'illustration, digital art, vibrant colors, detailed, artwork' },
  { label: '动漫', suffix: 'anime style, cel shading, vibrant, manga illustration' },
  { label: '国潮', suffix: 'Chinese traditional style, Chinese elements, festive, oriental aesthetics' },
  { label: 'ins风', suffix: 'minimalist, lifestyle photography, soft lighting, aesthetic, clean composition' },
  { label: '默认', suffix: '' },
]);

export const DECORATOR_SCENES: Readonly<Record<string, readonly string[]>> = Object.freeze({
  产品: ['产品摄影', '商业摄影', '高清单反', '专业布光', '精致细节', '白底', '8K高清', '杂志封面'],
  人像: ['人像摄影', '单反拍摄', '浅景深', '柔光箱', '黄金时段', '质感皮肤', '专业模特'],
  风景: ['风景摄影', '单反相机', '广角镜头', '黄金时段', '自然光线', '8K超清', '细节丰富'],
  建筑: ['建筑摄影', '广角镜头', '透视矫正', '建筑结构', '现代设计', '极简主义'],
  美食: ['美食摄影', '俯拍角度', '自然光', '暖色调', '食欲感', '精致摆盘'],
  默认: ['高清摄影', '专业布光', '细节丰富', '质感强烈', '8K'],
});
export const SCENE_ORDER = ['产品', '人像', '风景', '建筑', '美食', '默认'];

export const LIGHT_WORDS = ['柔和自然光', '暖色调', '冷色调', '逆光', '侧光', '顶光', '散射光', '硬光', '软光', '戏剧性光线', '电影感光线'];
export const QUALITY_WORDS = ['8K高清', '细节丰富', '超写实', '精致细节', '质感强烈', '纹理清晰', '锐利', '专业级'];

export const COMMON_NEGATIVES = [
  '模糊', '低质量', '变形', '残缺', '错位', '水印', '文字', 'logo', '签名', '噪点',
  '颗粒感', '过曝', '欠曝', '畸形', '多余的手指', '面部扭曲', '比例失调', '色差', '杂乱的背景',
];
const DEFAULT_MODEL_NEGATIVES = ['blurry, low quality, distorted, deformed, watermark, text, logo, signature'];
export const MODEL_NEGATIVES: Readonly<Record<string, readonly string[]>> = Object.freeze({
  default: DEFAULT_MODEL_NEGATIVES,
  'nano-banana-2': ['deformed hands, extra fingers, missing limbs, distorted face, bad anatomy'],
  'nano-banana-2-pro': ['deformed hands, extra fingers, missing limbs, distorted face, bad anatomy'],
  'gpt-image-2': ['low quality, pixelated, blurry, distorted'],
  flux: ['blurry, distorted, low resolution, deformed, ugly'],
});

function pick<T>(list: readonly T[], n: number, rng: () => number): T[] {
  const copy = [...list];
  for (let i = copy.length - 1; i > 0; i--) {
    const j = Math.floor(rng() * (i + 1));
    [copy[i], copy[j]] = [copy[j], copy[i]];
  }
  return copy.slice(0, n);
}

/** Two scene words, one light word and one quality word, no word twice. */
export function drawScenePart(scene: string, rng: () => number = Math.random): string {
  const words = pick(DECORATOR_SCENES[scene] ?? DECORATOR_SCENES.默认, 2, rng);
  const light = pick(LIGHT_WORDS.filter((w) => !words.includes(w)), 1, rng);
  const quality = pick(QUALITY_WORDS.filter((w) => !words.includes(w) && !light.includes(w)), 1, rng);
  return [...words, ...light, ...quality].join('，');
}

export function decorationOf(style: string, scenePart: string): string {
  const suffix = DECORATOR_STYLES.find((s) => s.label === style)?.suffix ?? '';
  return [suffix, scenePart].filter(Boolean).join('，');
}

export const decorate = (base: string, decoration: string) => (decoration ? `${base}，${decoration}` : base);

/**
 * The base after the seller edited a decorated prompt: an edit that no longer ends with the
 * decoration makes the whole edited text the new base.
 */
export function baseAfterEdit(edited: string, base: string, decoration: string): string {
  return decoration && edited.endsWith(`，${decoration}`) ? edited.slice(0, -(decoration.length + 1)) : edited;
}

export function buildAutoNegativePrompt(modelId: string | undefined | null): string {
  const own = MODEL_NEGATIVES[String(modelId ?? '')] ?? DEFAULT_MODEL_NEGATIVES;
  const out: string[] = [];
  for (const w of [...COMMON_NEGATIVES, ...own]) if (!out.includes(w)) out.push(w);
  return out.slice(0, 15).join('，');
}

export const OUTPAINT_WORDING = '，继续延伸画面，保持风格一致，光照协调，透视正确，自然过渡，无缝衔接，保持原有构图和内容的逻辑连贯性，高质量，高细节';

/** Appends the outpaint wording once; `added` false when it was there already. */
export function withOutpaintWording(prompt: string): { prompt: string; added: boolean } {
  if (prompt.includes(OUTPAINT_WORDING)) return { prompt, added: false };
  return { prompt: prompt + OUTPAINT_WORDING, added: true };
}
