// Reading a language model's JSON answer that may be fenced, surrounded by prose, split into
// several objects or cut off midway. Balanced objects are taken as they are; a start that
// never balances is repaired by closing what it left open.
import { closersFor, isPlainObject, StringTracker, tryParse, type JsonObject } from '../../../services/analysis/jsonScan';

export const NOT_JSON = '分析结果不是有效 JSON';

function stripFence(text: string): string {
  return text
    .trim()
    .replace(/^```(?:json)?[ \t]*\r?\n?/i, '')
    .replace(/\r?\n?```\s*$/, '')
    .trim();
}

interface StartScan {
  /** The parsed balanced slice and where it ended, when one parsed. */
  parsed?: { value: unknown; end: number };
  /** Brackets still open at the end of the text, and closers that matched nothing. */
  stack: string[];
  stray: number[];
}

/** Scans from the "{" at `start` until a balanced slice parses or the text ends. */
function scanFrom(text: string, start: number): StartScan {
  const stack: string[] = [];
  const stray: number[] = [];
  const strings = new StringTracker();
  for (let i = start; i < text.length; i++) {
    const c = text[i];
    if (strings.step(c)) continue;
    if (c === '{' || c === '[') {
      stack.push(c);
    } else if (c === '}' || c === ']') {
      const want = c === '}' ? '{' : '[';
      if (stack[stack.length - 1] !== want) {
        stray.push(i);
        continue;
      }
      stack.pop();
      if (stack.length === 0 && c === '}') {
        const slice = tryParse(text.slice(start, i + 1));
        if (slice.ok) return { parsed: { value: slice.value, end: i }, stack, stray };
      }
    }
  }
  return { stack, stray };
}

/** Open brackets of a piece of text, ignoring closers that match nothing. */
function owed(piece: string): string[] {
  const stack: string[] = [];
  const strings = new StringTracker();
  for (const c of piece) {
    if (strings.step(c)) continue;
    if (c === '{' || c === '[') stack.push(c);
    else if ((c === '}' && stack[stack.length - 1] === '{') || (c === ']' && stack[stack.length - 1] === '[')) stack.pop();
  }
  return stack;
}

/** Repairs of a start that never balanced; each parsed one comes with the end it covers. */
function repairs(text: string, start: number, scan: StartScan): Array<{ value: unknown; end: number }> {
  const rest = text.slice(start);
  const candidates: Array<{ text: string; end: number }> = [];
  if (scan.stray.length) {
    let withoutStray = '';
    let from = start;
    for (const p of scan.stray) {
      withoutStray += text.slice(from, p);
      from = p + 1;
    }
    withoutStray += text.slice(from);
    candidates.push({ text: withoutStray + closersFor(owed(withoutStray)), end: text.length });
    const upTo = text.slice(start, scan.stray[0]);
    candidates.push({ text: upTo + closersFor(owed(upTo)), end: scan.stray[0] });
  }
  // Without stray closers the first candidate is this one.
  candidates.push({ text: rest + closersFor(scan.stack), end: text.length });
  const out: Array<{ value: unknown; end: number }> = [];
  for (const c of candidates) {
    const r = tryParse(c.text);
    if (r.ok) out.push({ value: r.value, end: c.end });
  }
  return out;
}

/** Every object of the answer merged key by key, the first occurrence of a key winning. */
export function parseLooseJson(input: unknown): JsonObject {
  const text = stripFence(String(input ?? ''));
  const plain = tryParse(text);
  if (plain.ok && isPlainObject(plain.value)) return plain.value;

  const kept: unknown[] = [];
  let start = text.indexOf('{');
  while (start >= 0) {
    const scan = scanFrom(text, start);
    let next = start + 1;
    if (scan.parsed) {
      kept.push(scan.parsed.value);
      next = scan.parsed.end + 1;
    } else {
      const fixed = repairs(text, start, scan);
      for (const f of fixed) kept.push(f.value);
      // A repair covers the rest of the answer; its inner objects are not read again.
      if (fixed.length) next = Math.max(...fixed.map((f) => f.end)) + 1;
    }
    start = text.indexOf('{', next);
  }

  const merged: JsonObject = {};
  let any = false;
  for (const value of kept) {
    if (!isPlainObject(value)) continue;
    for (const [k, v] of Object.entries(value)) {
      if (!(k in merged)) {
        merged[k] = v;
        any = true;
      }
    }
  }
  if (!any) throw new Error(NOT_JSON);
  return merged;
}
