// Reading the fusion analysis answer: the structured record after the "STRUCTURED_DATA" marker.
// A valid object is taken as it is; only an invalid one gets the quick repair (single quotes,
// trailing commas), because that repair breaks values holding an apostrophe ("kid's chair").
import { extractAnalysisJson } from '../../services/analysis/analysisParser';
import { balancedObjectFrom, isPlainObject, tryParse, type JsonObject } from '../../services/analysis/jsonScan';

const MARKERS = ['【STRUCTURED_DATA】', 'STRUCTURED_DATA'];

/** Where the record's search starts: just after the first marker, else the start of the text. */
function markerEnd(text: string): { at: number; found: boolean } {
  for (const marker of MARKERS) {
    const i = text.indexOf(marker);
    if (i >= 0) return { at: i + marker.length, found: true };
  }
  return { at: 0, found: false };
}

/** Where the marker begins (the part shown as prose ends there), or -1. */
export function markerStart(text: string): number {
  for (const marker of MARKERS) {
    const i = text.indexOf(marker);
    if (i >= 0) return i;
  }
  return -1;
}

/** The answer with everything from the marker on removed. */
export function proseOfAnswer(text: string): string {
  const at = markerStart(text);
  return (at >= 0 ? text.slice(0, at) : text).trim();
}

export function locateStructuredJson(text: string): string | undefined {
  const { at } = markerEnd(text);
  const found = balancedObjectFrom(text, at);
  if (found) return found;
  const brace = text.indexOf('{');
  return brace >= 0 ? balancedObjectFrom(text, brace) : undefined;
}

/** Single quotes become double quotes; a comma right before "}" or "]" is dropped. */
export function quickRepair(json: string): string {
  return json.replace(/'/g, '"').replace(/,\s*([}\]])/g, '$1');
}

export function readFusionAnswer(text: string): JsonObject | null {
  if (typeof text !== 'string' || !text.trim()) return null;
  const located = locateStructuredJson(text);
  if (located) {
    const strict = tryParse(located);
    if (strict.ok && isPlainObject(strict.value)) return strict.value;
    const repaired = tryParse(quickRepair(located));
    if (repaired.ok && isPlainObject(repaired.value)) return repaired.value;
    console.warn('[融合] STRUCTURED_DATA 严格解析失败, 尝试容错提取:', strict.ok ? '不是对象' : strict.error);
  }
  const tolerant = extractAnalysisJson(located ?? text);
  if (!tolerant) return null;
  const parsed = tryParse(tolerant);
  return parsed.ok && isPlainObject(parsed.value) ? parsed.value : null;
}
