// Reference tags ("[商品图:<url>|0.9]") and "@N" references inside a prompt.

export type ReferenceType = 'product' | 'composition' | 'style';

export interface ParsedReference {
  id: string;
  url: string;
  type: ReferenceType;
  weight: number;
  /** The tag as it stood in the prompt. */
  match: string;
}

export interface ParsedRefTags {
  text: string;
  referenceImages: ParsedReference[];
  errors: string[];
}

const DEFAULT_WEIGHT = 0.7;
const TAG_PATTERN = /\[(ref|参考图|构图参考|商品图|风格参考):([^\]|]*)(?:\|([\d.]+))?\]/gi;

function typeOfTag(word: string): ReferenceType {
  const w = word.toLowerCase();
  if (w.includes('商品') || w.includes('product')) return 'product';
  if (w.includes('构图') || w.includes('composition')) return 'composition';
  return 'style';
}

export function parseRefTags(prompt: string): ParsedRefTags {
  const text = String(prompt ?? '');
  const referenceImages: ParsedReference[] = [];
  const errors: string[] = [];
  const seen = new Set<string>();
  const now = Date.now();
  for (const m of text.matchAll(TAG_PATTERN)) {
    const url = m[2].trim();
    if (!url) {
      errors.push(`第 ${referenceImages.length + 1} 个参考图URL为空`);
      continue;
    }
    if (seen.has(url)) {
      errors.push(`重复的参考图URL: ${url}`);
      continue;
    }
    seen.add(url);
    let weight = DEFAULT_WEIGHT;
    if (m[3] !== undefined) {
      const value = Number(m[3]);
      if (!Number.isFinite(value) || value < 0 || value > 1) errors.push(`权重值无效: ${m[3]}，使用默认值 0.7`);
      else weight = value;
    }
    referenceImages.push({ id: `ref_${now}_${referenceImages.length}`, url, type: typeOfTag(m[1]), weight, match: m[0] });
  }
  return { text: text.replace(TAG_PATTERN, '').trim(), referenceImages, errors };
}

const AT_PATTERN = /@(\d+)/g;

export function resolveAtReferences(prompt: string, urls: string[]): { prompt: string; errors: string[] } {
  const text = String(prompt ?? '');
  if (!/@\d+/.test(text)) return { prompt: text, errors: [] };
  const count = urls.length;
  const errors: string[] = [];
  const out = text.replace(AT_PATTERN, (whole, digits: string) => {
    const n = Number(digits);
    if (n >= 1 && n <= count) return `[ref:${urls[n - 1]}]`;
    errors.push(`@${digits} 引用无效：参考图列表中不存在第 ${digits} 张图片（共 ${count} 张）`);
    return whole;
  });
  return { prompt: out, errors };
}

export interface ReferenceAsset {
  id: string | number;
  url?: string | null;
}

export function resolveAssetReferences(
  prompt: string,
  assets: ReferenceAsset[],
): { prompt: string; errors: string[]; assetIds: Array<string | number> } {
  const text = String(prompt ?? '');
  const numbers = [...new Set([...text.matchAll(AT_PATTERN)].map((m) => Number(m[1])))].sort((a, b) => a - b);
  if (numbers.length === 0) return { prompt: text, errors: [], assetIds: [] };
  const errors: string[] = [];
  const assetIds: Array<string | number> = [];
  const usable = new Set<number>();
  for (const n of numbers) {
    const asset = n >= 1 ? assets[n - 1] : undefined;
    // An asset without an address stays an error: "[ref:undefined]" must never reach a prompt.
    if (asset && asset.url) {
      usable.add(n);
      assetIds.push(asset.id);
    } else {
      errors.push(`@${n} 引用无效：素材列表中不存在第 ${n} 个素材`);
    }
  }
  const out = text.replace(AT_PATTERN, (whole, digits: string) => {
    const n = Number(digits);
    return usable.has(n) ? `[ref:${assets[n - 1].url}]` : whole;
  });
  return { prompt: out, errors, assetIds };
}
