// Character-level helpers shared by the tolerant JSON readers. Everything here respects
// strings and backslash escapes, so braces inside values never count as structure.

export type JsonObject = Record<string, unknown>;

export function isPlainObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function tryParse(text: string): { ok: true; value: unknown } | { ok: false; error: unknown } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch (error) {
    return { ok: false, error };
  }
}

/** Follows a left-to-right scan in and out of strings, honouring backslash escapes. */
export class StringTracker {
  inString = false;
  escaped = false;

  /** Takes the next character; true when it is part of a string, its quotes included. */
  step(c: string): boolean {
    if (this.inString) {
      if (this.escaped) this.escaped = false;
      else if (c === '\\') this.escaped = true;
      else if (c === '"') this.inString = false;
      return true;
    }
    if (c === '"') this.inString = true;
    return this.inString;
  }
}

/** Index of the "}" that closes the "{" at `start`, or -1 when the object never closes. */
export function findBalancedEnd(text: string, start: number): number {
  let depth = 0;
  const strings = new StringTracker();
  for (let i = start; i < text.length; i++) {
    const c = text[i];
    if (strings.step(c)) continue;
    if (c === '{') depth++;
    else if (c === '}') {
      depth--;
      if (depth === 0) return i;
    }
  }
  return -1;
}

/** The balanced object starting at the first "{" at or after `from`, or undefined. */
export function balancedObjectFrom(text: string, from: number): string | undefined {
  const start = text.indexOf('{', from);
  if (start < 0) return undefined;
  const end = findBalancedEnd(text, start);
  return end < 0 ? undefined : text.slice(start, end + 1);
}

export interface ScanState {
  stack: string[];
  inString: boolean;
  escaped: boolean;
}

/** Open brackets (in order) and string state at the end of `text`. */
export function scanOpenState(text: string): ScanState {
  const stack: string[] = [];
  const strings = new StringTracker();
  for (const c of text) {
    if (strings.step(c)) continue;
    if (c === '{' || c === '[') stack.push(c);
    else if ((c === '}' || c === ']') && stack.length) stack.pop();
  }
  return { stack, inString: strings.inString, escaped: strings.escaped };
}

export function closersFor(stack: string[]): string {
  let out = '';
  for (let i = stack.length - 1; i >= 0; i--) out += stack[i] === '{' ? '}' : ']';
  return out;
}
