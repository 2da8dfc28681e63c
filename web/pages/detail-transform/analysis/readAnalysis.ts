// Reads a replica/replace analysis answer into its object. Models wrap the JSON in think
// sections, code fences or prose, and sometimes answer twice; each reading is tried in
// turn, from the most literal to the most tolerant.
import { extractAnalysisJson } from '../../../services/analysis/analysisParser';
import { StringTracker, isPlainObject, scanOpenState, tryParse, type JsonObject } from '../../../services/analysis/jsonScan';

const FENCED_BLOCK = /```(?:json)?([\s\S]*?)```/gi;
const THINK_SECTION = /<think>[\s\S]*?<\/think>/gi;

function isText(value: unknown): boolean {
  return typeof value === 'string';
}

/** An object that carries an analysis: pages, per-page lists, or the product facts. */
export function isTransformAnswer(value: unknown): value is JsonObject {
  if (!isPlainObject(value) || Object.keys(value).length === 0) return false;
  return (
    Array.isArray(value.pages) ||
    (isText(value.cat) && isText(value.name)) ||
    Array.isArray(value.page_structure) ||
    Array.isArray(value.page_mapping)
  );
}

function strict(text: string): JsonObject | undefined {
  const parsed = tryParse(text);
  return parsed.ok && isTransformAnswer(parsed.value) ? parsed.value : undefined;
}

function blockScore(value: JsonObject): number {
  const pages = Array.isArray(value.pages) ? value.pages.length : 0;
  return (
    pages * 100 +
    (isPlainObject(value.product) ? 50 : 0) +
    (isPlainObject(value.style) ? 20 : 0) +
    JSON.stringify(value).length
  );
}

/** The best-scoring accepted fenced block; the earlier one on a tie. */
function bestFencedBlock(text: string): JsonObject | undefined {
  let best: JsonObject | undefined;
  let bestScore = -1;
  for (const match of text.matchAll(FENCED_BLOCK)) {
    const value = strict(match[1].trim());
    if (!value) continue;
    const score = blockScore(value);
    if (score > bestScore) {
      best = value;
      bestScore = score;
    }
  }
  return best;
}

/**
 * From every "{" walks to each point where the depth returns to zero and tries that slice;
 * a slice that does not parse keeps one level open, so a stray "}" only lengthens the try.
 */
function balancedScan(text: string): JsonObject | undefined {
  for (let start = text.indexOf('{'); start >= 0; start = text.indexOf('{', start + 1)) {
    if (text[start + 1] === '}') continue;
    let depth = 0;
    const strings = new StringTracker();
    for (let i = start; i < text.length; i++) {
      const c = text[i];
      if (strings.step(c)) continue;
      if (c === '{') depth++;
      else if (c === '}' && --depth === 0) {
        const value = strict(text.slice(start, i + 1));
        if (value) return value;
        depth = 1;
      }
    }
  }
  return undefined;
}

function fromExtracted(text: string): JsonObject | undefined {
  const found = extractAnalysisJson(text);
  return found === undefined ? undefined : strict(found);
}

export function readTransformAnalysis(answer: string | null | undefined): JsonObject | undefined {
  if (typeof answer !== 'string') return undefined;
  const trimmed = answer.trim();
  const unthought = trimmed.replace(THINK_SECTION, '').trim();
  const readings: (() => JsonObject | undefined)[] = [
    () => strict(trimmed),
    () => bestFencedBlock(trimmed),
    () => strict(unthought),
    () => bestFencedBlock(unthought),
    () => fromExtracted(unthought),
    () => fromExtracted(trimmed),
    () => balancedScan(unthought),
    () => balancedScan(trimmed),
  ];
  for (const read of readings) {
    const value = read();
    if (value) return value;
  }
  return undefined;
}

/**
 * Whether the answer stops inside its object (the model ran out of output): an object opened
 * after any think section is still open at the end. Whatever a tolerant reading salvages from
 * such an answer is only its beginning, so it must not stand in for the analysis.
 */
export function isCutAnswer(answer: string | null | undefined): boolean {
  if (typeof answer !== 'string') return false;
  const text = answer.trim().replace(THINK_SECTION, '');
  const start = text.indexOf('{');
  if (start < 0) return false;
  return scanOpenState(text.slice(start)).stack.includes('{');
}
