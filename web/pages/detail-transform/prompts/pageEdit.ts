// The seller's own edit of a page's drawing text lives in the analysis record, so it is
// stored, restored and dropped together with the analysis it was written against.
import type { JsonObject } from '../../../services/analysis/jsonScan';
import { isPlainObject } from '../../../services/analysis/jsonScan';
import { normalizeTransformAnalysis } from '../analysis/normalize';
import { isAnalysisLikeText, scalarText } from '../analysis/textRules';

export const EDITED_PROMPT_FIELD = '__edited_prompt_text';

/**
 * The page's stored edit when it stands as the whole drawing text. An edit that is the
 * readable analysis text pasted back is not a page instruction and is ignored.
 */
export function pageEditOverride(page: JsonObject | null | undefined): string | undefined {
  const edit = scalarText(page?.[EDITED_PROMPT_FIELD]);
  const trimmed = edit.trim();
  return trimmed && !isAnalysisLikeText(trimmed) ? edit : undefined;
}

export function storePageEdit(record: JsonObject, pageNumber: number, pageCount: number, text: string): JsonObject {
  const n = Math.max(1, pageNumber);
  const source = Array.isArray(record.pages)
    ? record.pages
    : (normalizeTransformAnalysis(record, pageCount)?.pages ?? []);
  const pages: unknown[] = [...source];
  while (pages.length < n) pages.push({ i: pages.length + 1, type: 'Custom' });
  const current = isPlainObject(pages[n - 1]) ? (pages[n - 1] as JsonObject) : {};
  pages[n - 1] = { ...current, i: current.i ?? n, [EDITED_PROMPT_FIELD]: text };
  return { ...record, pages };
}
