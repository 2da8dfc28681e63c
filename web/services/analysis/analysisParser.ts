// Tolerant readers for language-model answers that should contain one JSON object.
// Models wrap the object in prose or code fences, cut it short, or get the syntax slightly
// wrong; these readers recover the largest object they can and never throw.
import { StringTracker, closersFor, findBalancedEnd, isPlainObject, tryParse, type JsonObject } from './jsonScan';
import { readNumberedList } from './numberedList';

// --- repairs (each one pass; string contents are copied untouched) ---------------------

/** Close brackets in the right order: a "}" met inside an array also closes the array, etc. */
export function balanceBrackets(text: string): string {
  const stack: string[] = [];
  let out = '';
  const strings = new StringTracker();
  for (const c of text) {
    if (strings.step(c)) {
      out += c;
      continue;
    }
    if (c === '{' || c === '[') {
      stack.push(c);
      out += c;
    } else if (c === '}' || c === ']') {
      // the other kind of bracket still open is closed first
      const other = c === '}' ? '[' : '{';
      if (stack[stack.length - 1] === other) {
        out += closersFor([other]);
        stack.pop();
      }
      if (stack.length) stack.pop();
      out += c;
    } else {
      out += c;
    }
  }
  return out + closersFor(stack);
}

const skipSpaces = (text: string, i: number) => {
  while (i < text.length && /\s/.test(text[i])) i++;
  return i;
};

/** An array of objects whose "]" was forgotten before the next key: `[{...}, "key": ...`. */
export function fixArrayClose(text: string): string {
  const stack: string[] = [];
  let out = '';
  const strings = new StringTracker();
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    out += c;
    if (strings.step(c)) continue;
    if (c === '{' || c === '[') stack.push(c);
    else if (c === ']' && stack.length) stack.pop();
    else if (c === '}') {
      if (stack.length) stack.pop();
      if (stack[stack.length - 1] === '[') {
        let j = skipSpaces(text, i + 1);
        if (text[j] === ',') {
          j = skipSpaces(text, j + 1);
          if (text[j] === '"') {
            let k = j + 1;
            let esc = false;
            for (; k < text.length; k++) {
              if (esc) esc = false;
              else if (text[k] === '\\') esc = true;
              else if (text[k] === '"') break;
            }
            if (k < text.length && text[skipSpaces(text, k + 1)] === ':') {
              out += ']';
              stack.pop();
            }
          }
        }
      }
    }
  }
  return out + closersFor(stack);
}

/** A quote ends a string only when structure follows it; any other quote is content. */
export function escapeInnerQuotes(text: string): string {
  let out = '';
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (!inString) {
      if (c === '"') inString = true;
      out += c;
      continue;
    }
    if (c === '\\') {
      out += c + (text[i + 1] ?? '');
      i++;
      continue;
    }
    if (c === '"') {
      const next = text[skipSpaces(text, i + 1)];
      if (next === undefined || next === ',' || next === '}' || next === ']' || next === ':') {
        inString = false;
        out += c;
      } else {
        out += '\\"';
      }
      continue;
    }
    out += c;
  }
  return out;
}

const CURLY_QUOTES = new Set(['“', '”']);
const WIDE_PUNCTUATION: Record<string, string> = { '：': ':', '，': ',' };

/**
 * Mistakes the three repairs above do not cover: Chinese quote marks and full-width colons or
 * commas used as JSON syntax, and trailing commas before a closer. Content of strings is kept.
 */
export function normalizeLooseSyntax(text: string): string {
  let out = '';
  let quote: '' | 'ascii' | 'curly' = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quote === '') {
      if (c === '"' || CURLY_QUOTES.has(c)) {
        quote = c === '"' ? 'ascii' : 'curly';
        out += '"';
      } else if (WIDE_PUNCTUATION[c]) {
        out += WIDE_PUNCTUATION[c];
      } else {
        out += c;
      }
      continue;
    }
    if (c === '\\') {
      out += c + (text[i + 1] ?? '');
      i++;
      continue;
    }
    const closes = quote === 'ascii' ? c === '"' : c === '"' || CURLY_QUOTES.has(c);
    if (closes) {
      const next = text[skipSpaces(text, i + 1)];
      const structural =
        next === undefined ||
        next === ',' ||
        next === '}' ||
        next === ']' ||
        next === ':' ||
        (quote === 'curly' && (next === '：' || next === '，'));
      if (structural) {
        quote = '';
        out += '"';
      } else {
        out += c === '"' ? '\\"' : c;
      }
      continue;
    }
    out += c;
  }
  return removeTrailingCommas(out);
}

/** `,` directly before `}` or `]` (outside strings) is dropped. */
export function removeTrailingCommas(text: string): string {
  let out = '';
  const strings = new StringTracker();
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (strings.step(c)) {
      out += c;
      continue;
    }
    if (c === ',') {
      const next = text[skipSpaces(text, i + 1)];
      if (next === '}' || next === ']') continue;
    }
    out += c;
  }
  return out;
}

function prefix(text: string): string {
  return text
    // an item of a list whose opening brace and quote were lost: `}, name": ...`
    .replace(/\}(,\s*)name":/g, '}$1{"name":')
    // a dangling comma and stray quote before the closing brace: `"x","}`
    .replace(/",\s*"(\s*\})/g, '"$1');
}

/** The longest object that parses when starting at some "{" of the text. */
function largestObject(text: string): JsonObject | undefined {
  let best: JsonObject | undefined;
  let bestLength = -1;
  for (let start = text.indexOf('{'); start >= 0; start = text.indexOf('{', start + 1)) {
    const end = findBalancedEnd(text, start);
    if (end < 0) continue;
    const slice = text.slice(start, end + 1);
    const parsed = tryParse(slice);
    if (!parsed.ok || !isPlainObject(parsed.value)) continue;
    if (slice.length > bestLength) {
      best = parsed.value;
      bestLength = slice.length;
    }
    // every later "{" inside this slice opens a strictly shorter object
    start = end;
  }
  if (best && isPlainObject(best.STRUCTURED_DATA)) return best.STRUCTURED_DATA;
  return best;
}

/**
 * JSON text of the largest object found in a model answer, trying several repaired readings
 * of the text; undefined when nothing parses.
 */
export function extractAnalysisJson(text: string | null | undefined): string | undefined {
  if (typeof text !== 'string' || text.trim() === '') return undefined;
  const fixed = prefix(text);
  const escaped = escapeInnerQuotes(fixed);
  // prose before the object may hold Chinese quotes of its own; read syntax from the first "{"
  const brace = fixed.indexOf('{');
  const loose = brace < 0 ? fixed : fixed.slice(0, brace) + normalizeLooseSyntax(fixed.slice(brace));
  const variants = [
    fixed,
    balanceBrackets(fixed),
    fixArrayClose(fixed),
    escaped,
    balanceBrackets(escaped),
    loose,
    balanceBrackets(loose),
  ];
  let best: string | undefined;
  for (const variant of variants) {
    const object = largestObject(variant);
    if (!object) continue;
    const serialised = JSON.stringify(object);
    if (best === undefined || serialised.length > best.length) best = serialised;
  }
  return best;
}

/** A list from an array or from a separated (possibly numbered) text; anything else gives an empty list. */
export function normalizeList(value: unknown): string[] {
  if (Array.isArray(value)) {
    return value
      .filter((item) => item !== null && item !== undefined && (typeof item !== 'object'))
      .map((item) => String(item))
      .filter((item) => item.trim() !== '');
  }
  if (typeof value === 'string') return readNumberedList(value, /[,，、]+/);
  return [];
}
